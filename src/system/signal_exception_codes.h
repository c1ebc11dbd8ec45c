#pragma once

#include <cstdint>

namespace tsw {

// The crash log names failures by Windows exception code. A fatal signal
// maps to the code of the failure it stands for:
//   SIGSEGV                -> 0xC0000005 access violation, or 0xC00000FD
//                             stack overflow when the fault lies on the
//                             stack's guard area
//   SIGBUS                 -> 0x80000002 misaligned data
//   SIGFPE by its si_code  -> 0xC0000094 integer divide, 0xC0000095 integer
//                             overflow, and the floating-point codes
//   SIGILL                 -> 0xC000001D illegal instruction
//   SIGTRAP                -> 0x80000003 breakpoint
// Everything else (SIGABRT, a SIGFPE sent by another process, ...) has no
// Windows counterpart and gets kOwnSignalCodeBase + the signal number, a code
// in the range Windows leaves to applications (severity "error", customer
// bit set), so it shows as an unknown code.
inline constexpr std::uint32_t kOwnSignalCodeBase = 0xE0000000;

// Pure arithmetic, safe inside a signal handler.
std::uint32_t ExceptionCodeForSignal(int signal, int signalCode, bool faultOnStackGuard);

}  // namespace tsw
