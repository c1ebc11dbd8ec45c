#pragma once

// Runs a piece of work in a child process and reports how far the child's
// peak resident memory grew while it ran, so a test can tell a few megabytes
// from a few hundred without asserting any time.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace tsw::test {

// The growth of the peak resident set in KiB, or -1 when the child failed
// (crashed, or `work` returned false).
inline std::int64_t PeakMemoryGrowthKiB(const std::function<bool()>& work) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(pipeFds[0]);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const bool ok = work();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const std::int64_t growth = ok ? static_cast<std::int64_t>(after.ru_maxrss - before.ru_maxrss) : -1;
    (void)!::write(pipeFds[1], &growth, sizeof growth);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::int64_t growth = -1;
  if (::read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? growth : -1;
}

}  // namespace tsw::test
