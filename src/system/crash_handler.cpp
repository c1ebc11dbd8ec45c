#include "system/crash_handler.h"

#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/project.h"
#include "system/crash_log.h"
#include "system/crash_report_request.h"
#include "system/program_folder.h"
#include "system/signal_exception_codes.h"

extern char** environ;

namespace tsw {
namespace {

// Inside the handler nothing may allocate, take a lock or go through stdio:
// the failure may have struck inside malloc or with any lock held. So all
// the handler needs is prepared at installation in fixed storage, and the
// handler does only raw system calls, arithmetic and the stack walk. The
// symbols, the local time and the window are left to the crash-report
// program, which runs in a healthy process of its own.

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
// What a window manager, a terminal or a session sends to end a program
// that no longer answers.
constexpr std::array kEndRequests{SIGTERM, SIGINT, SIGHUP};

// Distinct frames kept: enough to get from a deep library stack (Qt's event
// dispatch) back to our code; only the innermost frame of ours is used.
constexpr int kMaxFrames = 128;
constexpr std::size_t kNumberSize = 24;
constexpr int kNumbers = 4;  // pid, code, date, time
constexpr std::size_t kMaxArguments = 64 + 2 + kNumbers * 2 + 1 + kMaxFrames;
// Where the report program finds the pipe through which it lets us end.
constexpr int kReleaseFd = 3;
constexpr const char* kReleaseFdText = "3";

struct sigaction gPrevious[kFatalSignals.size()];
bool gInstalled = false;

char* gAltStackMapping = nullptr;
std::size_t gAltStackMappingSize = 0;
void* gAltStack = nullptr;  // above the guard page
stack_t gPreviousAltStack{};

// The installing (main) thread's stack, [low, high); a fault just below it
// is an overflow.
std::uintptr_t gStackLow = 0, gStackHigh = 0;
long gUtcOffset = 0;

// The report program's command line: the fixed part is written at
// installation, the numbers by the handler.
char gText[16384];
char* gArgv[kMaxArguments + 1];
int gFixedArguments = 0;
char gNumbers[kNumbers + kMaxFrames][kNumberSize];

// The thread that reports; a second failing thread waits for the first to
// end the process.
std::atomic<pid_t> gReportingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// A corrupt stack can make the walk itself fault; the walk is then cut
// short and the frames found so far are kept.
volatile sig_atomic_t gWalking = 0;
sigjmp_buf gWalkEscape;
struct FrameWalk {
  std::uintptr_t pc = 0;
  bool reachedFault = false;
  int count = 0;
  std::uintptr_t frames[kMaxFrames];
};
FrameWalk gWalk;

volatile pid_t gReporter = 0;

char* Hex(char* out, std::uint64_t value) {
  char digits[kNumberSize];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
  return out;
}

char* Decimal(char* out, std::int64_t value) {
  char digits[kNumberSize];
  int n = 0;
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int at = 0;
  if (negative) out[at++] = '-';
  for (int i = 0; i < n; ++i) out[at++] = digits[n - 1 - i];
  out[at] = '\0';
  return out;
}

std::uintptr_t ProgramCounter(const ucontext_t& context) {
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(context.uc_mcontext.pc);
#else
  (void)context;
  return 0;
#endif
}

std::uintptr_t StackPointer(const ucontext_t& context) {
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(context.uc_mcontext.sp);
#else
  (void)context;
  return 0;
#endif
}

// A stack overflow faults just below the stack: for the main thread below
// the lowest address its size limit allows (the kernel also keeps a gap of
// free pages there), for another thread on its guard page, close to where
// the stack pointer went. Memory right around the stack pointer is otherwise
// always mapped, so a fault there means the stack ran out.
bool FaultOnStackGuard(std::uintptr_t fault, std::uintptr_t stackPointer) {
  constexpr std::uintptr_t kKernelGuardGap = 1024 * 1024;
  constexpr std::uintptr_t kNearStackPointer = 64 * 1024;
  if (gStackHigh != 0 && fault < gStackHigh && fault + kKernelGuardGap >= gStackLow) return true;
  if (stackPointer == 0) return false;
  const std::uintptr_t distance = fault > stackPointer ? fault - stackPointer : stackPointer - fault;
  return distance < kNearStackPointer;
}

// The walk starts in this handler, passes the kernel's signal frame and goes
// on in the interrupted code; only the frames from the faulting instruction
// outwards are kept. libgcc's unwinder follows the call-frame information
// that every library carries, so it also gets through library code built
// without frame pointers; it finds that information through
// _dl_find_object, which takes no lock. Its one-time set-up is done at
// installation (WarmUpFrameWalk).
_Unwind_Reason_Code CollectFrame(_Unwind_Context* unwind, void*) {
  int beforeInstruction = 0;
  const auto ip = static_cast<std::uintptr_t>(_Unwind_GetIPInfo(unwind, &beforeInstruction));
  if (!gWalk.reachedFault) {
    gWalk.reachedFault = ip == gWalk.pc && gWalk.pc != 0;
    if (!gWalk.reachedFault) return _URC_NO_REASON;
  }
  // A stack that ran out is one recursion, tens of thousands of frames deep,
  // returning to the same few addresses. Each address is kept once, where
  // it is innermost, so the walk goes on through any depth and the frames
  // further out, ours among them, still fit; the innermost frame of ours
  // stays the first of ours in the list.
  for (int i = 0; i < gWalk.count; ++i)
    if (gWalk.frames[i] == ip) return _URC_NO_REASON;
  gWalk.frames[gWalk.count++] = ip;
  return gWalk.count < kMaxFrames ? _URC_NO_REASON : _URC_END_OF_STACK;
}

void WalkFrames(std::uintptr_t pc) {
  gWalk.pc = pc;
  gWalk.reachedFault = false;
  gWalk.count = 0;
  if (sigsetjmp(gWalkEscape, 0) == 0) {
    gWalking = 1;
    _Unwind_Backtrace(CollectFrame, nullptr);
  }
  gWalking = 0;
  // At least the faulting instruction, when the walk could not get past the
  // signal frame.
  if (gWalk.count == 0 && pc != 0) gWalk.frames[gWalk.count++] = pc;
}

void WarmUpFrameWalk() {
  _Unwind_Backtrace([](_Unwind_Context*, void*) { return _URC_END_OF_STACK; }, nullptr);
}

void WriteError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void WriteTwoDigits(char* out, std::int64_t value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

// Year, month and day of a day count since 1970-01-01 (proleptic Gregorian).
void CivilDate(std::int64_t days, std::int64_t& year, std::int64_t& month, std::int64_t& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// When the report program could not run, the log still reaches stderr, with
// the local time by the offset in force at installation and the stack as raw
// addresses instead of our module and line.
void WriteLogWithoutReporter(std::int64_t dateSeconds, std::int64_t timeSeconds, std::uint32_t code) {
  constexpr std::int64_t kDay = 86400;
  char date[] = "0000/00/00";
  std::int64_t local = dateSeconds + gUtcOffset;
  std::int64_t days = (local >= 0 ? local : local - (kDay - 1)) / kDay, year = 0, month = 0, day = 0;
  CivilDate(days, year, month, day);
  if (year >= 0 && year <= 9999) {
    WriteTwoDigits(date, year / 100);
    WriteTwoDigits(date + 2, year % 100);
  }
  WriteTwoDigits(date + 5, month);
  WriteTwoDigits(date + 8, day);
  char time[] = "00:00:00";
  local = timeSeconds + gUtcOffset;
  const std::int64_t second = ((local % kDay) + kDay) % kDay;
  WriteTwoDigits(time, second / 3600);
  WriteTwoDigits(time + 3, second / 60 % 60);
  WriteTwoDigits(time + 6, second % 60);

  for (std::string_view part :
       {std::string_view("Log generated on: "), std::string_view(date), std::string_view(" at "),
        std::string_view(time), std::string_view("\r\nTSW version: "), kProgramVersion,
        std::string_view("\r\nOS version: "), OperatingSystemName(), std::string_view("\r\nError description: "),
        ErrorDescription(code), std::string_view("\r\nModule name: \r\nError line: 0\r\nStack:")})
    WriteError(part);
  for (int i = 0; i < gWalk.count; ++i) {
    char number[kNumberSize + 3] = " 0x";
    Hex(number + 3, gWalk.frames[i]);
    WriteError(number);
  }
  WriteError("\r\n");
}

void EndWithReporter(int) {
  if (gReporter > 0) ::kill(gReporter, SIGTERM);
  ::_exit(0);
}

pid_t StartReporter(int releaseWrite) {
  // vfork runs no fork handlers (malloc's would take its locks) and copies
  // nothing; the child only execs.
  const pid_t child = ::vfork();
  if (child == 0) {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (releaseWrite == kReleaseFd)
      ::fcntl(kReleaseFd, F_SETFD, 0);
    else if (releaseWrite >= 0)
      ::dup2(releaseWrite, kReleaseFd);
    ::close_range(releaseWrite >= 0 ? kReleaseFd + 1 : 3, ~0U, 0);
    ::execve(gArgv[0], gArgv, environ);
    ::_exit(127);
  }
  return child;
}

[[noreturn]] void FatalErrorHandler(int signal, siginfo_t* info, void* context) {
  const pid_t self = ::gettid();
  pid_t reporting = 0;
  if (!gReportingThread.compare_exchange_strong(reporting, self)) {
    if (reporting != self) {
      for (;;) ::pause();
    }
    if (gWalking) ::siglongjmp(gWalkEscape, 1);
    ::_exit(0);
  }
  timespec date{}, time{};
  ::clock_gettime(CLOCK_REALTIME, &date);
  ::clock_gettime(CLOCK_REALTIME, &time);

  const auto& interrupted = *static_cast<const ucontext_t*>(context);
  const std::uintptr_t pc = ProgramCounter(interrupted);
  // si_addr holds a fault address only for a fault the kernel raised, not
  // for a signal sent by a process.
  const bool kernelFault = info->si_code > 0;
  const bool onGuard = signal == SIGSEGV && kernelFault &&
                       FaultOnStackGuard(reinterpret_cast<std::uintptr_t>(info->si_addr), StackPointer(interrupted));
  const std::uint32_t code = ExceptionCodeForSignal(signal, info->si_code, onGuard);
  WalkFrames(pc);

  // The report program may stay after the report, to keep serving what was
  // copied to the clipboard: it tells us through this pipe when we may end,
  // and its end closes the pipe too.
  int release[2] = {-1, -1};
  if (::pipe2(release, O_CLOEXEC) != 0) release[0] = release[1] = -1;

  int n = gFixedArguments;
  if (release[1] >= 0) {
    gArgv[n++] = const_cast<char*>(kReleaseOption);
    gArgv[n++] = const_cast<char*>(kReleaseFdText);
  }
  gArgv[n++] = const_cast<char*>(kPidOption);
  gArgv[n++] = Decimal(gNumbers[0], ::getpid());
  gArgv[n++] = const_cast<char*>(kCodeOption);
  gArgv[n++] = Hex(gNumbers[1], code);
  gArgv[n++] = const_cast<char*>(kDateOption);
  gArgv[n++] = Decimal(gNumbers[2], date.tv_sec);
  gArgv[n++] = const_cast<char*>(kTimeOption);
  gArgv[n++] = Decimal(gNumbers[3], time.tv_sec);
  gArgv[n++] = const_cast<char*>(kFramesOption);
  for (int i = 0; i < gWalk.count; ++i) gArgv[n++] = Hex(gNumbers[kNumbers + i], gWalk.frames[i]);
  gArgv[n] = nullptr;

  const pid_t reporter = StartReporter(release[1]);
  if (release[1] >= 0) ::close(release[1]);
  int status = 0;
  if (reporter > 0) {
    gReporter = reporter;
    struct sigaction end {};
    end.sa_handler = EndWithReporter;
    ::sigemptyset(&end.sa_mask);
    for (const int request : kEndRequests) ::sigaction(request, &end, nullptr);
    if (release[0] >= 0) {
      char released = 0;
      ssize_t got = 0;
      while ((got = ::read(release[0], &released, 1)) < 0 && errno == EINTR) {
      }
      // The report is done and the report program goes on without us.
      if (got == 1) ::_exit(0);
    }
    while (::waitpid(reporter, &status, 0) < 0) {
      // ECHILD: children are reaped automatically here; it has ended.
      if (errno != EINTR) break;
    }
  }
  if (reporter <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    WriteLogWithoutReporter(date.tv_sec, time.tv_sec, code);
  ::_exit(0);
}

bool PrepareArguments(const FatalErrorReporting& reporting) {
  const std::size_t folders = reporting.ownSourceFolders.size();
  if (2 + 2 * folders + 2 + kNumbers * 2 + 1 + kMaxFrames > kMaxArguments) return false;
  std::size_t used = 0;
  int n = 0;
  const auto add = [&](const std::string& text) {
    if (used + text.size() + 1 > sizeof gText) return false;
    std::memcpy(gText + used, text.c_str(), text.size() + 1);
    gArgv[n++] = gText + used;
    used += text.size() + 1;
    return true;
  };
  if (!add(reporting.reportProgram)) return false;
  if (reporting.printOnly) gArgv[n++] = const_cast<char*>(kPrintOption);
  for (const std::string& folder : reporting.ownSourceFolders) {
    gArgv[n++] = const_cast<char*>(kOwnOption);
    if (!add(folder)) return false;
  }
  gFixedArguments = n;
  return true;
}

bool SetUpAlternateStack() {
  // Room for the walk through deep stacks and the start of the report
  // program, with a guard page below.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t size = 256 * 1024;
  const long minimum = ::sysconf(_SC_SIGSTKSZ);
  if (minimum > 0 && static_cast<std::size_t>(minimum) * 4 > size) size = static_cast<std::size_t>(minimum) * 4;
  size = (size + page - 1) / page * page;
  void* mapping = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return false;
  auto* bytes = static_cast<char*>(mapping);
  ::mprotect(bytes, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = bytes + page;
  stack.ss_size = size;
  if (::sigaltstack(&stack, &gPreviousAltStack) != 0) {
    ::munmap(mapping, size + page);
    return false;
  }
  gAltStackMapping = bytes;
  gAltStack = stack.ss_sp;
  gAltStackMappingSize = size + page;
  return true;
}

void RecordThisThreadsStack() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
  void* low = nullptr;
  std::size_t size = 0;
  if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
    gStackLow = reinterpret_cast<std::uintptr_t>(low);
    gStackHigh = gStackLow + size;
  }
  ::pthread_attr_destroy(&attributes);
}

void RecordUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr) gUtcOffset = local.tm_gmtoff;
}

}  // namespace

FatalErrorReporting DefaultFatalErrorReporting() {
  return {ExecutableFolder() + "tsw-crash-report", {TSW_SOURCE_FOLDER}, false};
}

bool InstallFatalErrorHandler(const FatalErrorReporting& reporting) {
  if constexpr (!kFatalErrorHandlerAvailable) return false;
  if (!PrepareArguments(reporting)) return false;
  if (gInstalled) return true;
  WarmUpFrameWalk();
  // The alternate stack serves the installing thread, the program's only
  // thread of its own; a library's thread that fails reports on its own
  // stack, which works for every failure but its stack overflowing.
  if (!SetUpAlternateStack()) return false;
  RecordThisThreadsStack();
  RecordUtcOffset();
  struct sigaction action {};
  action.sa_sigaction = FatalErrorHandler;
  // SA_NODEFER lets a fault during the stack walk reach the handler again,
  // which then cuts the walk short instead of the kernel ending the process.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  ::sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &action, &gPrevious[i]);
  gInstalled = true;
  return true;
}

void RemoveFatalErrorHandler() {
  if (!gInstalled) return;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &gPrevious[i], nullptr);
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == gAltStack) {
    if (gPreviousAltStack.ss_flags & SS_DISABLE) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      ::sigaltstack(&off, nullptr);
    } else {
      ::sigaltstack(&gPreviousAltStack, nullptr);
    }
  }
  ::munmap(gAltStackMapping, gAltStackMappingSize);
  gAltStackMapping = nullptr;
  gAltStackMappingSize = 0;
  gAltStack = nullptr;
  gInstalled = false;
}

}  // namespace tsw
