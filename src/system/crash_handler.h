#pragma once

#include <string>
#include <vector>

namespace tsw {

// Under AddressSanitizer the sanitizer's own report of a fault is worth more
// than ours, and our handler would take the signals from it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFatalErrorHandlerAvailable = false;
#else
inline constexpr bool kFatalErrorHandlerAvailable = true;
#endif

// Who turns a fatal failure into the crash log, and what counts as our code.
struct FatalErrorReporting {
  std::string reportProgram;                  // full path of the crash-report program
  std::vector<std::string> ownSourceFolders;  // source files below these are our modules
  bool printOnly = false;                     // the log goes to stdout, no window
};

// The crash-report program beside the running executable; our modules are
// the sources under the tree the program was built from.
FatalErrorReporting DefaultFatalErrorReporting();

// Catches the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGABRT) on an alternate stack. At a failure the crash-report program is
// started with the failure's code and its stack, the crashed process waits
// for it to end, or to let it go, and then ends with exit code 0. Returns false, installing nothing,
// when the handler is not available in this build or `reporting` is too large
// for the handler's fixed buffers. Installing again replaces the reporting.
bool InstallFatalErrorHandler(const FatalErrorReporting& reporting = DefaultFatalErrorReporting());

// Puts back the handlers and the alternate stack that were there before.
void RemoveFatalErrorHandler();

// Installed for as long as it lives.
class FatalErrorHandlerScope {
 public:
  FatalErrorHandlerScope() { InstallFatalErrorHandler(); }
  ~FatalErrorHandlerScope() { RemoveFatalErrorHandler(); }
  FatalErrorHandlerScope(const FatalErrorHandlerScope&) = delete;
  FatalErrorHandlerScope& operator=(const FatalErrorHandlerScope&) = delete;
};

}  // namespace tsw
