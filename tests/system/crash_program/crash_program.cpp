// Fails for real, in the way its second argument names, with the fatal error
// handler installed: the report program (the first argument) prints the
// crash log on stdout. The tests find the failing lines by the "crash:"
// marks at their ends.
#include <png.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <string_view>

#include "system/crash_handler.h"

namespace {

volatile int gZero = 0;
const unsigned char* volatile gNoBytes = nullptr;
const char* volatile gNoText = nullptr;

[[gnu::noinline]] int Divide(int dividend) {
  return dividend / gZero;  // crash: divide
}

[[gnu::noinline]] double DivideFloatingPoint(double dividend) {
  feenableexcept(FE_DIVBYZERO);
  return dividend / gZero;  // crash: float-divide
}

// The fault is in the C library, called by libpng, called from here.
[[gnu::noinline]] int CheckSignature() {
  return png_sig_cmp(gNoBytes, 0, 8) + 1;  // crash: library
}

// The C library fails, called by standard-library code inlined here.
[[gnu::noinline]] std::size_t MeasureThroughView() {
  const std::string_view text(gNoText);  // crash: inlined
  return text.size() + 1;
}

// Each call keeps a frame with data of its own, so the recursion can neither
// become a loop nor be folded away; the way out is never taken.
[[gnu::noinline]] int Recurse(int depth) {  // crash-range: overflow begins
  if (depth == gZero - 1) return 0;
  volatile char frame[256];
  frame[depth % 256] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[(depth + 1) % 256];
}  // crash-range: overflow ends

// The standard library's regular expressions recurse once for every
// character: the stack runs out tens of thousands of library frames below
// this call.
[[gnu::noinline]] bool MatchDeeply() {
  const std::string text(4'000'000, 'a');
  return std::regex_match(text, std::regex("(a|b)*"));  // crash: deep-library
}

[[gnu::noinline]] void Abort() {
  std::abort();  // crash: abort
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  tsw::FatalErrorReporting reporting;
  reporting.reportProgram = argv[1];
  reporting.ownSourceFolders = {TSW_CRASH_PROGRAM_FOLDER};
  reporting.printOnly = true;
  if (!tsw::InstallFatalErrorHandler(reporting)) return 3;
  const std::string failure = argv[2];
  int result = 0;
  if (failure == "divide") result = Divide(7);
  if (failure == "float-divide") result = static_cast<int>(DivideFloatingPoint(7.0));
  if (failure == "library") result = CheckSignature();
  if (failure == "inlined") result = static_cast<int>(MeasureThroughView());
  if (failure == "overflow") result = Recurse(0);
  if (failure == "deep-library") result = MatchDeeply() ? 1 : 0;
  if (failure == "abort") Abort();
  // Only reached when nothing failed.
  std::printf("no failure: %d\n", result);
  return 4;
}
