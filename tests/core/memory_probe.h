#pragma once

// Runs a piece of work in a child process, so that a test can watch what it
// costs (how far the peak resident memory grew) or stop it when it hangs,
// without asserting any time and without taking the test runner down.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace tsw::test {

// What `work` returned in the child, or -1 when the child failed: crashed,
// or was ended by its alarm after `hangSeconds` (0: no alarm).
inline std::int64_t RunInChild(const std::function<std::int64_t()>& work, unsigned hangSeconds = 0) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(pipeFds[0]);
    if (hangSeconds > 0) ::alarm(hangSeconds);
    const std::int64_t result = work();
    (void)!::write(pipeFds[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::int64_t result = -1;
  if (::read(pipeFds[0], &result, sizeof result) != sizeof result) result = -1;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? result : -1;
}

// The growth of the peak resident set in KiB while `work` ran, or -1 when
// the child failed or `work` returned false.
inline std::int64_t PeakMemoryGrowthKiB(const std::function<bool()>& work) {
  return RunInChild([&work]() -> std::int64_t {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    if (!work()) return -1;
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    return after.ru_maxrss - before.ru_maxrss;
  });
}

// True when `work` returned true within `hangSeconds`: a guard against work
// that never ends (or ends only after many minutes), not a measure of speed.
inline bool FinishesWithin(unsigned hangSeconds, const std::function<bool()>& work) {
  return RunInChild([&work]() -> std::int64_t { return work() ? 1 : 0; }, hangSeconds) == 1;
}

}  // namespace tsw::test
