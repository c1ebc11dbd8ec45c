#include "system/window_activation.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tsw {
namespace {

// A title is looked at up to this many characters; the rest is ignored.
constexpr std::size_t kTitleCharacters = 1023;
// ICCCM WM_STATE values.
constexpr std::uint32_t kWithdrawnState = 0;
constexpr std::uint32_t kIconicState = 3;
// EWMH: the request comes from a pager or taskbar acting for the user, which
// window managers honour even where they guard against focus stealing.
constexpr std::uint32_t kSourceIsPager = 2;
constexpr std::uint32_t kRemoveState = 0;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionCloser {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

enum AtomName {
  kUtf8String,
  kCompoundText,
  kWmState,
  kNetSupported,
  kNetSupportingWmCheck,
  kNetClientListStacking,
  kNetClientList,
  kNetWmName,
  kNetWmState,
  kNetWmStateHidden,
  kNetWmStateMaximizedVert,
  kNetWmStateMaximizedHorz,
  kNetActiveWindow,
  kAtomCount
};

constexpr const char* kAtomNames[kAtomCount] = {
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "WM_STATE",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CLIENT_LIST",
    "_NET_WM_NAME",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_ACTIVE_WINDOW",
};

class Display {
 public:
  Display(xcb_connection_t* connection, xcb_window_t root) : c_(connection), root_(root) {
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (int i = 0; i < kAtomCount; ++i)
      cookies[i] = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (int i = 0; i < kAtomCount; ++i) {
      Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookies[i], nullptr));
      atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
  }

  xcb_connection_t* connection() const { return c_; }
  xcb_window_t root() const { return root_; }
  xcb_atom_t atom(AtomName name) const { return atoms_[name]; }

  // A property's reply; null when the window or the property is missing.
  Reply<xcb_get_property_reply_t> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                           std::uint32_t longLength) const {
    const auto cookie = xcb_get_property(c_, 0, window, property, type, 0, longLength);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return nullptr;
    return reply;
  }

  // A property made of 32-bit values (windows, atoms, cardinals); nothing when
  // the window does not carry it.
  std::optional<std::vector<std::uint32_t>> Values(xcb_window_t window, AtomName property, xcb_atom_t type) const {
    const auto reply = Property(window, atom(property), type, UINT32_MAX / 4);
    if (!reply || reply->format != 32 || reply->type != type) return std::nullopt;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
  }

  bool HasValue(xcb_window_t window, AtomName property, xcb_atom_t type, xcb_atom_t value) const {
    const auto values = Values(window, property, type);
    return values && std::find(values->begin(), values->end(), value) != values->end();
  }

  std::optional<std::uint32_t> WmState(xcb_window_t window) const {
    const auto values = Values(window, kWmState, atom(kWmState));
    if (!values || values->empty()) return std::nullopt;
    return values->front();
  }

  // Whether a running EWMH window manager takes activation requests. Its check
  // window must name itself too, so that a property left behind by a manager
  // that died does not count.
  bool HasEwmhWindowManager() const {
    const auto check = Values(root_, kNetSupportingWmCheck, XCB_ATOM_WINDOW);
    if (!check || check->empty()) return false;
    const auto self = Values(check->front(), kNetSupportingWmCheck, XCB_ATOM_WINDOW);
    return self && !self->empty() && self->front() == check->front() &&
           HasValue(root_, kNetSupported, XCB_ATOM_ATOM, atom(kNetActiveWindow));
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_atom_t atoms_[kAtomCount];
};

struct Candidate {
  xcb_window_t window;
  bool managed;  // listed by the window manager as one of its clients
};

// The desktop's top-level windows, topmost first. Window managers list their
// clients bottom to top; a manager without that list lists them in the order
// they first appeared, the newest taken as the upper; without a manager the
// root's children stand bottom to top.
std::vector<Candidate> TopLevelWindows(const Display& display) {
  std::vector<Candidate> windows;
  for (AtomName list : {kNetClientListStacking, kNetClientList}) {
    if (const auto clients = display.Values(display.root(), list, XCB_ATOM_WINDOW)) {
      for (auto it = clients->rbegin(); it != clients->rend(); ++it) windows.push_back({*it, true});
      return windows;
    }
  }
  xcb_connection_t* c = display.connection();
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, display.root()), nullptr));
  if (!tree) return windows;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) windows.push_back({children[i], false});
  return windows;
}

// A window manager that keeps no client list still marks each client with
// WM_STATE, on a window inside the frame it made; search the frame for it.
std::optional<xcb_window_t> ClientInside(const Display& display, xcb_window_t window, int depth) {
  if (display.WmState(window)) return window;
  if (depth == 0) return std::nullopt;
  xcb_connection_t* c = display.connection();
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
    if (const auto client = ClientInside(display, children[i], depth - 1)) return client;
  return std::nullopt;
}

void AppendUtf8(std::string& text, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else {
    text += static_cast<char>(0xC0 | (codePoint >> 6));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The first `count` characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == count) return text.substr(0, i);
  }
  return text;
}

std::string Title(const Display& display, xcb_window_t window) {
  // Enough 32-bit words for the characters in UTF-8, four bytes at most each.
  constexpr std::uint32_t kWords = kTitleCharacters;
  const xcb_atom_t utf8 = display.atom(kUtf8String);
  auto reply = display.Property(window, display.atom(kNetWmName), utf8, kWords);
  if (!reply || reply->type != utf8 || reply->format != 8)
    reply = display.Property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kWords);
  if (!reply || reply->format != 8) return {};
  const std::string_view bytes(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  if (reply->type == utf8) return std::string(FirstCharacters(bytes, kTitleCharacters));
  // Compound text is Latin-1 until it switches character sets; a title that
  // switches is left unread rather than misread.
  const bool latin1 = reply->type == XCB_ATOM_STRING ||
                      (reply->type == display.atom(kCompoundText) && bytes.find('\x1b') == std::string_view::npos);
  if (!latin1) return {};
  std::string text;
  for (char byte : bytes.substr(0, kTitleCharacters)) AppendUtf8(text, static_cast<unsigned char>(byte));
  return text;
}

// Lower case for ASCII and for the Latin-1 capitals, which in UTF-8 are 0xC3
// followed by 0x80..0x9E (0x97 being the multiplication sign); every other
// byte stays, so no character is ever split.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    const auto byte = static_cast<unsigned char>(lowered[i]);
    if (byte >= 'A' && byte <= 'Z') {
      lowered[i] = static_cast<char>(byte + 32);
    } else if (byte == 0xC3 && i + 1 < lowered.size()) {
      const auto next = static_cast<unsigned char>(lowered[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) lowered[i + 1] = static_cast<char>(next + 32);
      ++i;
    }
  }
  return lowered;
}

struct WindowState {
  bool visible = false;
  bool minimised = false;
  bool maximised = false;
};

WindowState StateOf(const Display& display, xcb_window_t window, bool managed) {
  WindowState state;
  xcb_connection_t* c = display.connection();
  Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!attributes) return state;
  const std::optional<std::uint32_t> wmState = display.WmState(window);
  managed = managed || (wmState && *wmState != kWithdrawnState);
  const auto netState = display.Values(window, kNetWmState, XCB_ATOM_ATOM);
  const auto has = [&](AtomName name) {
    return netState && std::find(netState->begin(), netState->end(), display.atom(name)) != netState->end();
  };
  state.minimised = (wmState && *wmState == kIconicState) || (managed && has(kNetWmStateHidden));
  state.maximised = has(kNetWmStateMaximizedVert) || has(kNetWmStateMaximizedHorz);
  // Mapped counts even when the frame around it is not (another workspace):
  // the window is shown, and activating it takes the user there.
  state.visible = attributes->map_state != XCB_MAP_STATE_UNMAPPED || state.minimised;
  return state;
}

// A request about `window` to the window manager, which listens on the root.
void SendToRoot(const Display& display, xcb_window_t window, AtomName type, std::initializer_list<std::uint32_t> data) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = display.atom(type);
  std::copy(data.begin(), data.end(), message.data.data32);
  xcb_send_event(display.connection(), 0, display.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
}

// `topLevel` is the root's child that holds `window`: itself, or the frame an
// older window manager put around it.
void Activate(const Display& display, xcb_window_t window, xcb_window_t topLevel, const WindowState& state) {
  xcb_connection_t* c = display.connection();
  const bool ewmh = display.HasEwmhWindowManager();
  // A minimised window comes back as it was before, maximised or not; the
  // manager shows it again when it is activated.
  if (state.maximised && !state.minimised && ewmh) {
    SendToRoot(display, window, kNetWmState,
               {kRemoveState, display.atom(kNetWmStateMaximizedVert), display.atom(kNetWmStateMaximizedHorz),
                kSourceIsPager});
  }
  if (ewmh) {
    // Source, timestamp (none), the window we act from (none).
    SendToRoot(display, window, kNetActiveWindow, {kSourceIsPager, XCB_CURRENT_TIME, XCB_WINDOW_NONE});
  } else {
    xcb_map_window(c, window);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (topLevel != window) xcb_configure_window(c, topLevel, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  }
  // A round trip, so that the server has taken every request before we leave.
  Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

bool ActivateWindowByTitle(const std::string& title) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') return false;
  int screenNumber = 0;
  Connection connection(xcb_connect(name, &screenNumber));
  if (!connection || xcb_connection_has_error(connection.get())) return false;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return false;
  const Display display(connection.get(), screens.data->root);

  const std::string wanted = Lowered(title);
  for (const Candidate& candidate : TopLevelWindows(display)) {
    xcb_window_t window = candidate.window;
    if (!candidate.managed) window = ClientInside(display, window, 2).value_or(window);
    if (Lowered(Title(display, window)).find(wanted) == std::string::npos) continue;
    const WindowState state = StateOf(display, window, candidate.managed);
    if (!state.visible) continue;
    Activate(display, window, candidate.window, state);
    return true;
  }
  return false;
}

}  // namespace tsw
