/*
 * Picks out the top-level windows of one process, takes two entries off their WM_PROTOCOLS and
 * asks the X server to report their destruction, all in the constructor and over a connection of
 * its own. Afterwards an event loop can wait on the descriptor and call windowClosed() to drain
 * what arrived. The list of matched windows steers both: while it is empty there is no descriptor
 * and no window counts as closed.
 */
#include "crash_report/program_windows_watch.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tsw {
namespace {

// xcb allocates its replies with malloc, so they have to go back through free; delete would not
// match.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for the server's answer on each call. The 0 asks for the atom to be created if it does not
// exist yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A property made of 32-bit items (windows, atoms, cardinals).
std::vector<std::uint32_t> Items(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  // The length limit counts 32-bit units, so at most 4096 items are read.
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
  // A property the window does not have comes back with format 0 and so gives an empty list, as a
  // failed request does.
  if (!reply || reply->format != 32) return {};
  const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes: 12 bytes make three items.
  return {items, items + xcb_get_property_value_length(reply.get()) / 4};
}

}  // namespace

ProgramWindowsWatch::ProgramWindowsWatch(long pid) {
  int screenNumber = 0;
  // xcb_connect returns a connection object even when it fails, and that too must be disconnected,
  // which the destructor does.
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection_)) return;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return;
  const xcb_window_t root = screens.data->root;

  const xcb_atom_t clientList = Atom(connection_, "_NET_CLIENT_LIST");
  const xcb_atom_t processId = Atom(connection_, "_NET_WM_PID");
  const xcb_atom_t protocols = Atom(connection_, "WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = Atom(connection_, "WM_DELETE_WINDOW");
  const xcb_atom_t ping = Atom(connection_, "_NET_WM_PING");
  for (const std::uint32_t window : Items(connection_, root, clientList, XCB_ATOM_WINDOW)) {
    const std::vector<std::uint32_t> owner = Items(connection_, window, processId, XCB_ATOM_CARDINAL);
    // Windows that state no process id are passed over, since nothing ties them to `pid`.
    if (owner.size() != 1 || owner.front() != static_cast<std::uint32_t>(pid)) continue;
    // The server keeps an event mask for each client, so this leaves the program's own selection
    // on the window alone.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events);
    // Asked to delete the window, the frozen program would never answer;
    // without the protocol the window manager ends its connection instead.
    // Unanswered pings would only mark it as not responding first.
    std::vector<std::uint32_t> kept = Items(connection_, window, protocols, XCB_ATOM_ATOM);
    // Other protocols stay: a list of WM_DELETE_WINDOW, WM_TAKE_FOCUS and _NET_WM_PING is written
    // back as WM_TAKE_FOCUS alone.
    std::erase_if(kept, [&](std::uint32_t atom) { return atom == deleteWindow || atom == ping; });
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(kept.size()), kept.data());
    windows_.push_back(window);
  }
  // No reply is awaited after the last property change, so without the flush it could stay in
  // xcb's output buffer.
  xcb_flush(connection_);
}

ProgramWindowsWatch::~ProgramWindowsWatch() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

int ProgramWindowsWatch::fileDescriptor() const {
  return windows_.empty() || xcb_connection_has_error(connection_) ? -1 : xcb_get_file_descriptor(connection_);
}

// Call this once before waiting on the descriptor: while the constructor waited for replies, xcb
// may already have moved events from the socket into its queue, and the descriptor does not signal
// those. The answer stays true once a watched window has been destroyed.
bool ProgramWindowsWatch::windowClosed() {
  if (windows_.empty()) return false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    // The top bit only marks events sent by another client; the mask removes it before the type is
    // compared.
    if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY) {
      const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      if (std::find(windows_.begin(), windows_.end(), destroyed->window) != windows_.end()) closed_ = true;
    }
    std::free(event);
  }
  return closed_;
}

}  // namespace tsw
