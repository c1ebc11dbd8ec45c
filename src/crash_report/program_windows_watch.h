#pragma once

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace tsw {

// The crashed program is stuck in its failure handler and cannot answer a
// close request of its own windows. This watch, on a connection of its own
// to the X server, takes the close protocol off the crashed program's
// top-level windows (found through the window manager's client list and
// their process ids): a window manager then closes such a window by
// disconnecting its program from the server, which destroys its windows,
// and the watch sees that. Without X11 or a window manager there is nothing
// to watch.
class ProgramWindowsWatch {
 public:
  explicit ProgramWindowsWatch(long pid);
  ~ProgramWindowsWatch();
  ProgramWindowsWatch(const ProgramWindowsWatch&) = delete;
  ProgramWindowsWatch& operator=(const ProgramWindowsWatch&) = delete;

  // To wait on; -1 when nothing is watched.
  int fileDescriptor() const;
  // Reads what has arrived; true once one of the windows is gone.
  bool windowClosed();

  const std::vector<std::uint32_t>& windows() const { return windows_; }

 private:
  xcb_connection_t* connection_ = nullptr;
  std::vector<std::uint32_t> windows_;
  bool closed_ = false;
};

}  // namespace tsw
