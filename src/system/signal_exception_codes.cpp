/*
 * Translates a signal into a 32-bit exception code: SIGFPE is refined by its signal code, and a
 * signal with no case here gets kOwnSignalCodeBase plus its number.
 */
#include "system/signal_exception_codes.h"

#include <signal.h>

namespace tsw {
namespace {

std::uint32_t FloatingPointCode(int signalCode) {
  switch (signalCode) {
    case FPE_INTDIV: return 0xC0000094;
    case FPE_INTOVF: return 0xC0000095;
    case FPE_FLTDIV: return 0xC000008E;
    case FPE_FLTOVF: return 0xC0000091;
    case FPE_FLTUND: return 0xC0000093;
    case FPE_FLTRES: return 0xC000008F;
    case FPE_FLTINV: return 0xC0000090;
    case FPE_FLTSUB: return 0xC000008C;  // subscript out of range
    // Reached, for example, by a SIGFPE sent with kill, whose signal code names no arithmetic
    // fault.
    default: return kOwnSignalCodeBase + SIGFPE;
  }
}

}  // namespace

std::uint32_t ExceptionCodeForSignal(int signal, int signalCode, bool faultOnStackGuard) {
  switch (signal) {
    // The guard flag matters for SIGSEGV alone; the other cases ignore it.
    case SIGSEGV: return faultOnStackGuard ? 0xC00000FD : 0xC0000005;
    case SIGBUS: return 0x80000002;
    case SIGFPE: return FloatingPointCode(signalCode);
    case SIGILL: return 0xC000001D;
    case SIGTRAP: return 0x80000003;
    default: return kOwnSignalCodeBase + static_cast<std::uint32_t>(signal);
  }
}

}  // namespace tsw
