#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/crash_log.h"

namespace tsw {

// Our statement that was running when process `pid` failed: the innermost of
// `frames` (the faulting instruction, then return addresses) whose source
// file lies below one of `ownFolders`. Functions inlined into a frame count
// as frames of their own, so a fault in library code inlined into ours, or in
// a library called from ours, gives our calling statement. Read from the
// process's memory map and the line tables of its files while it is alive.
// Empty when no frame is ours or nothing can be read.
CrashLocation LocateOwnStatement(long pid, const std::vector<std::uint64_t>& frames,
                                 const std::vector<std::string>& ownFolders);

}  // namespace tsw
