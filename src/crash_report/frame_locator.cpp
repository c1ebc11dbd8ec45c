#include "crash_report/frame_locator.h"

#include <dwarf.h>
#include <elfutils/libdwfl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "system/program_folder.h"

namespace tsw {
namespace {

struct SourcePlace {
  std::string file;
  unsigned line = 0;
};

std::string Tidy(const char* path) { return std::filesystem::path(path).lexically_normal().string(); }

bool Below(const std::string& file, const std::vector<std::string>& folders) {
  for (std::string folder : folders) {
    folder = Tidy(folder.c_str());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (!folder.empty() && file.starts_with(folder)) return true;
  }
  return false;
}

// The statements one address stands for, innermost first: the line table's,
// then for every function inlined there, from the inside out, the statement
// that called it.
std::vector<SourcePlace> PlacesAt(Dwfl_Module* module, Dwarf_Addr address) {
  std::vector<SourcePlace> places;
  if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
    int number = 0;
    if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr))
      places.push_back({Tidy(file), static_cast<unsigned>(number)});
  }
  Dwarf_Addr bias = 0;
  Dwarf_Die* unit = dwfl_module_addrdie(module, address, &bias);
  if (unit == nullptr) return places;
  Dwarf_Files* files = nullptr;
  std::size_t fileCount = 0;
  if (dwarf_getsrcfiles(unit, &files, &fileCount) != 0) files = nullptr;
  // The scopes around the address lead from an inlined function to where it
  // was written; the nesting of the innermost one leads to where it was
  // inlined.
  Dwarf_Die* innermost = nullptr;
  if (dwarf_getscopes(unit, address - bias, &innermost) <= 0) {
    std::free(innermost);
    return places;
  }
  const std::unique_ptr<Dwarf_Die, decltype(&std::free)> releaseInnermost(innermost, &std::free);
  Dwarf_Die* scopes = nullptr;
  const int count = dwarf_getscopes_die(innermost, &scopes);
  const std::unique_ptr<Dwarf_Die, decltype(&std::free)> release(scopes, &std::free);
  for (int i = 0; i < count; ++i) {
    if (dwarf_tag(&scopes[i]) != DW_TAG_inlined_subroutine) continue;
    Dwarf_Attribute attribute;
    Dwarf_Word fileIndex = 0, line = 0;
    if (dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_file, &attribute), &fileIndex) != 0 ||
        dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_line, &attribute), &line) != 0 || files == nullptr)
      continue;
    if (const char* file = dwarf_filesrc(files, fileIndex, nullptr, nullptr))
      places.push_back({Tidy(file), static_cast<unsigned>(line)});
  }
  return places;
}

// The folders libdw searches for the debug information of the programs in
// `programFolder`, as its list: beside the file, in .debug/ beside it, the
// system's folder (also by build id), and the one an installation keeps
// beside the program folder.
std::string DebugInfoPath(const std::string& programFolder) {
  std::string path = ":.debug:/usr/lib/debug";
  if (programFolder.empty() || programFolder.front() != '/') return path;
  // Installed, the programs are <prefix>/lib/tandrel-stripewright/ and their
  // debug information <prefix>/lib/debug/.build-id/: found this way for any
  // prefix, and in a package unpacked anywhere.
  const std::filesystem::path own = (std::filesystem::path(programFolder) / "../debug").lexically_normal();
  std::string folder = own.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/usr/lib/debug" && folder.find(':') == std::string::npos) path += ":" + folder;
  return path;
}

}  // namespace

CrashLocation LocateOwnStatement(long pid, const std::vector<std::uint64_t>& frames,
                                 const std::vector<std::string>& ownFolders) {
  static std::string ownDebugInfoPath = DebugInfoPath(ExecutableFolder());
  static char* debuginfoPath = ownDebugInfoPath.data();
  static const Dwfl_Callbacks callbacks{dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                        &debuginfoPath};
  const std::unique_ptr<Dwfl, decltype(&dwfl_end)> dwfl(dwfl_begin(&callbacks), &dwfl_end);
  if (!dwfl) return {};
  dwfl_report_begin(dwfl.get());
  const int failed = dwfl_linux_proc_report(dwfl.get(), static_cast<pid_t>(pid));
  dwfl_report_end(dwfl.get(), nullptr, nullptr);
  if (failed != 0) return {};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // A return address is the instruction after the call; the call itself
    // is the byte before. Only the first frame is the faulting instruction.
    if (frames[i] == 0) continue;
    const Dwarf_Addr address = i == 0 ? frames[i] : frames[i] - 1;
    Dwfl_Module* module = dwfl_addrmodule(dwfl.get(), address);
    if (module == nullptr) continue;
    for (const SourcePlace& place : PlacesAt(module, address))
      if (Below(place.file, ownFolders)) return {place.file, place.line};
  }
  return {};
}

}  // namespace tsw
