#pragma once

#include <memory>
#include <string>

namespace tsw {

struct BarServerOptions {
  std::string templates;  // the folder of NAME.tsw files, absolute
  std::string programFolder;  // where the shipped effect catalogs are
  std::string userEffects;    // the user's own catalogs; empty for none
  std::string address = "127.0.0.1";
  unsigned short port = 8080;  // 0: any free port
  unsigned jobs = 1;           // bars drawn at a time
  int maxAge = 300;            // seconds a bar may be cached
  std::size_t cacheBytes = 64u << 20;
};

// Serves live bars over HTTP until SIGTERM or SIGINT; SIGHUP loads the
// templates again. Logs on stderr. Returns the exit code: 0 after a signal
// to stop, 1 when it cannot listen.
int ServeBars(const BarServerOptions& options);

}  // namespace tsw
