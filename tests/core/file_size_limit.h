#pragma once

// Makes writes fail half way, as a full disk would: a file size limit binds
// root too, and with SIGXFSZ ignored the write just returns an error.

#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace tsw::test {

// Runs `work` with files limited to `bytes`; returns what `work` returned.
inline bool WithFileSizeLimit(rlim_t bytes, const std::function<bool()>& work) {
  struct rlimit saved {};
  if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return work();
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const bool result = work();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  return result;
}

}  // namespace tsw::test
