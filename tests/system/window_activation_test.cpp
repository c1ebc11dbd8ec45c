// Finding and raising a window by its title, against real windows on a
// private X server: once with openbox managing them, once with no window
// manager at all.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/scratch_folder.h"
#include "private_x_server.h"
#include "system/window_activation.h"

namespace tsw::test {
namespace {

// Used both as the searched text and as a title. Other titles that match it only contain it or
// differ in letter case, so a match is a part of the title, not the whole.
constexpr const char* kHelpTitle = "Tandrel Stripewright Help";
// ICCCM values for the first item of WM_STATE: 1 is a normal window, 3 an iconic one.
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

// A client of the private server that makes windows and reads what the
// window manager did with them.
class XClient {
 public:
  // xcb_connect returns an object even when it fails, so the error has to be asked for. On failure
  // root_ stays XCB_WINDOW_NONE, which is what Connected() tests; on success it is the root of the
  // first screen.
  explicit XClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  // Needed for a failed connection too. Closing a working one makes the server destroy the windows
  // this client created, so the next case starts without them.
  ~XClient() { xcb_disconnect(c_); }
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Connected() const { return root_ != XCB_WINDOW_NONE; }

  // The 0 asks the server to create an atom that does not exist yet, so XCB_ATOM_NONE comes back
  // only when the request itself failed.
  xcb_atom_t Atom(const char* name) {
    const auto cookie = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c_, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // The window starts unmapped and above its siblings, so creation order is stacking order until
  // something restacks. Override-redirect is not set, which leaves a window manager free to manage
  // it.
  xcb_window_t Create(xcb_window_t parent) {
    const xcb_window_t window = xcb_generate_id(c_);
    const std::uint32_t white = 0xFFFFFF;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, parent, 40, 40, 240, 120, 1, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &white);
    return window;
  }

  // Format 8 makes the length a count of bytes; no closing null is stored.
  void SetText(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 8, static_cast<std::uint32_t>(text.size()),
                        text.data());
  }

  // Format 32 makes the length a count of values, not bytes.
  void SetValues(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::vector<std::uint32_t>& values) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
  }

  // Without a window manager the server maps the window itself; with one, the request is
  // redirected to the manager, which maps it in its own time. Either way it is only queued here
  // until a flush or a reply is waited for.
  void Map(xcb_window_t window) { xcb_map_window(c_, window); }

  // A request to the window manager about `window`, as EWMH and ICCCM send it.
  void AskWindowManager(xcb_window_t window, const char* type, std::vector<std::uint32_t> data) {
    // The event has room for five 32-bit values, so data must hold no more than that; values not
    // given stay zero.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    // The message goes to the root with the masks a window manager selects there; that is how it
    // reaches the manager although it concerns another window.
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }

  // Sends everything and waits until the server has taken it.
  void Sync() {
    // The server handles one client's requests in order, so a reply to this cheap request means
    // the earlier ones are done. It says nothing about the window manager, a separate client; its
    // reactions need WaitFor.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    // Events are not looked at; drop them so they do not pile up.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) std::free(event);
  }

  // Reads at most 1024 values. The result is empty when the property is missing, has another type
  // or is not in format 32, so callers cannot tell these apart.
  std::vector<std::uint32_t> Values(xcb_window_t window, const char* property, xcb_atom_t type) {
    const auto cookie = xcb_get_property(c_, 0, window, Atom(property), type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c_, cookie, nullptr),
                                                                          &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: a WM_STATE of two values gives 8, and 8 / 4 = 2 items.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
  }

  std::vector<std::uint32_t> RootValues(const char* property, xcb_atom_t type) { return Values(root_, property, type); }

  // The property's type is the atom WM_STATE as well. No value means that nobody marked the window
  // as a client, which is different from any state it could hold.
  std::optional<std::uint32_t> WmState(xcb_window_t window) {
    const auto values = Values(window, "WM_STATE", Atom("WM_STATE"));
    if (values.empty()) return std::nullopt;
    return values.front();
  }

  bool HasState(xcb_window_t window, const char* state) {
    const auto states = Values(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), Atom(state)) != states.end();
  }

  // The manager keeps this list on the root, so without a window manager the answer is false.
  bool Managed(xcb_window_t window) {
    const auto clients = RootValues("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    return std::find(clients.begin(), clients.end(), window) != clients.end();
  }

  xcb_window_t ActiveWindow() {
    const auto active = RootValues("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active.front();
  }

  // The list runs from bottom to top, so the last entry is the topmost.
  xcb_window_t TopmostClient() {
    const auto clients = RootValues("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    return clients.empty() ? xcb_window_t{XCB_WINDOW_NONE} : clients.back();
  }

  // The server also lists children from bottom to top. This is the real stacking of top-level
  // windows, and a framed client shows up here as its frame.
  xcb_window_t TopmostRootChild() {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
    if (!tree || xcb_query_tree_children_length(tree.get()) == 0) return XCB_WINDOW_NONE;
    return xcb_query_tree_children(tree.get())[xcb_query_tree_children_length(tree.get()) - 1];
  }

  // Viewable means that the window and all its ancestors are mapped; a mapped client in an
  // unmapped frame is not viewable.
  std::uint8_t MapState(xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr), &std::free);
    return attributes ? attributes->map_state : std::uint8_t{XCB_MAP_STATE_UNMAPPED};
  }

  xcb_window_t Focus() {
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr), &std::free);
    return focus ? focus->focus : xcb_window_t{XCB_WINDOW_NONE};
  }

  xcb_window_t root() const { return root_; }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

// How a state comes about depends on the test: Open() asks openbox for it, while the test without
// a manager writes WM_STATE by hand.
enum class Shown {
  kNormal,
  kMinimised,
  kMaximised,
  kNeverMapped,
  kInFrame,  // inside a frame window, marked as a client, as an ICCCM window manager does
};

// The titles are borrowed pointers, so the strings behind them must live, unchanged, as long as
// the case is used.
struct TestWindow {
  const char* netWmName;  // UTF-8; none when null
  const char* wmName;     // Latin-1; none when null
  Shown shown;
};

// The made windows are collected in the same order as windows, never-mapped ones included, so
// expected indexes both lists.
struct Case {
  const char* what;
  const char* search;
  std::vector<TestWindow> windows;  // bottom to top
  int expected;                     // index into windows; -1 when none is found
};

// Both are the same window unless there is a frame. Focus and WM_STATE belong to client, stacking
// among the root's children to topLevel.
struct MadeWindow {
  xcb_window_t client;
  xcb_window_t topLevel;  // the frame, for a window inside one
};

class WindowActivationTest : public ::testing::Test {
 protected:
  // DISPLAY is pointed at the private server because ActivateWindowByTitle takes no display
  // argument.
  void SetUp() override {
    if (!server.failure().empty()) GTEST_SKIP() << "no X server for this test: " << server.failure();
    display.emplace("DISPLAY", server.display().c_str());
  }

  // Leaves the window unmapped with its title already set, so a manager sees the title from the
  // start. A null title leaves its property unset, which lets a case tell which of the two was
  // read.
  MadeWindow Make(XClient& x, const TestWindow& wanted) {
    MadeWindow made{XCB_WINDOW_NONE, XCB_WINDOW_NONE};
    made.topLevel = x.Create(x.root());
    made.client = wanted.shown == Shown::kInFrame ? x.Create(made.topLevel) : made.topLevel;
    if (wanted.netWmName) x.SetText(made.client, x.Atom("_NET_WM_NAME"), x.Atom("UTF8_STRING"), wanted.netWmName);
    if (wanted.wmName) x.SetText(made.client, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, wanted.wmName);
    return made;
  }

  std::string Describe(XClient& x, xcb_window_t window) {
    std::ostringstream out;
    out << "window " << window << ": map state " << int(x.MapState(window)) << ", WM_STATE "
        << x.WmState(window).value_or(0) << (x.HasState(window, "_NET_WM_STATE_HIDDEN") ? ", hidden" : "")
        << (x.HasState(window, "_NET_WM_STATE_MAXIMIZED_VERT") ? ", maximised" : "") << "; active "
        << x.ActiveWindow() << ", topmost client " << x.TopmostClient() << ", focus " << x.Focus();
    return out.str();
  }

  // Declared before display, so it is destroyed after it.
  PrivateXServer server;
  std::optional<ScopedEnvironment> display;
};

class ManagedDesktopTest : public WindowActivationTest {
 protected:
  void SetUp() override {
    WindowActivationTest::SetUp();
    // A skip in the base SetUp returns only from that function; without this check openbox would
    // be started with no server to run on.
    if (IsSkipped()) return;
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
    // Its settings, cache and log stay in the scratch folder.
    ASSERT_TRUE(server.Run(windowManager, {openbox, "--sm-disable"},
                           {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home / "config",
                            "XDG_CACHE_HOME=" + home / "cache", "XDG_DATA_HOME=" + home / "data"}));
    // Openbox claims the display before it is ready to manage windows and
    // drops what is asked of it meanwhile: ready is when a window asked to be
    // shown is shown.
    XClient x(server.display());
    ASSERT_TRUE(x.Connected());
    const xcb_window_t probe = x.Create(x.root());
    // The outer wait asks for the mapping anew each round, since an earlier request may have been
    // dropped; the inner one gives each request 500 ms to take effect. The probe goes away with x
    // at the end of SetUp.
    ASSERT_TRUE(WaitFor([&] {
      x.Map(probe);
      x.Sync();
      return WaitFor([&] { return x.Managed(probe); }, std::chrono::milliseconds(500));
    })) << "openbox did not take over the display";
  }

  // Maps the windows one by one, so that each lands on top of the last, and
  // brings each into the state it asks for.
  std::vector<MadeWindow> Open(XClient& x, const std::vector<TestWindow>& windows) {
    std::vector<MadeWindow> made;
    for (const TestWindow& wanted : windows) {
      made.push_back(Make(x, wanted));
      const xcb_window_t w = made.back().client;
      // Already in made, so that the indexes still match.
      if (wanted.shown == Shown::kNeverMapped) continue;
      x.Map(w);
      x.Sync();
      // Waiting here before the next window is mapped is what makes the stacking order certain.
      EXPECT_TRUE(WaitFor([&] { return x.Managed(w) && x.MapState(w) == XCB_MAP_STATE_VIEWABLE; }))
          << Describe(x, w);
      if (wanted.shown == Shown::kMinimised) {
        x.AskWindowManager(w, "WM_CHANGE_STATE", {kIconicState});
        x.Sync();
        EXPECT_TRUE(WaitFor([&] { return x.WmState(w) == kIconicState; })) << Describe(x, w);
      } else if (wanted.shown == Shown::kMaximised) {
        // The leading 1 means add, the two atoms are the states to add, and the last 1 names a
        // normal application as the source.
        x.AskWindowManager(w, "_NET_WM_STATE",
                           {1, x.Atom("_NET_WM_STATE_MAXIMIZED_VERT"), x.Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1});
        x.Sync();
        EXPECT_TRUE(WaitFor([&] { return x.HasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ"); })) << Describe(x, w);
      }
    }
    return made;
  }

  // Members are destroyed in reverse order: windowManager first, then the folder it writes to, and
  // the base's server last.
  ScratchFolder home;
  ChildProcess windowManager;
};

// Where a match is expected, another window always lies above it, so a call that found the window
// but did not raise it would fail.
TEST_F(ManagedDesktopTest, TheTopmostVisibleMatchIsShownRestoredAndActivated) {
  const Case cases[] = {
      {"of two matches in other letter cases, the upper one",
       kHelpTitle,
       {{"Tandrel Stripewright Help - Getting started", nullptr, Shown::kNormal},
        {"tANDREL sTRIPEWRIGHT hELP - Effects", nullptr, Shown::kNormal},
        {"Notes", nullptr, Shown::kNormal}},
       1},
      {"a minimised match, which is restored",
       kHelpTitle,
       {{"tandrel stripewright help", nullptr, Shown::kNormal},
        {"TANDREL STRIPEWRIGHT HELP", nullptr, Shown::kMinimised},
        {"Notes", nullptr, Shown::kNormal}},
       1},
      {"a maximised match, which is restored",
       kHelpTitle,
       {{kHelpTitle, nullptr, Shown::kNormal},
        {kHelpTitle, nullptr, Shown::kMaximised},
        {"Notes", nullptr, Shown::kNormal}},
       1},
      {"a Latin-1 WM_NAME, matched in UTF-8 without regard to case",
       "HILFE F\u00dcR tandrel",
       {{"Hilfe f\u00fcr Tandrel Stripewright", nullptr, Shown::kNormal},
        {nullptr, "Hilfe f\xfcr Tandrel Stripewright", Shown::kNormal},
        {"Notes", nullptr, Shown::kNormal}},
       1},
      {"_NET_WM_NAME, which outranks WM_NAME",
       kHelpTitle,
       {{kHelpTitle, nullptr, Shown::kNormal}, {"Notes", kHelpTitle, Shown::kNormal}},
       0},
      {"none: a longer title, or a window never shown",
       kHelpTitle,
       {{"Tandrel Stripewright", nullptr, Shown::kNormal},
        {kHelpTitle, nullptr, Shown::kNeverMapped},
        {"Notes", nullptr, Shown::kNormal}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A connection for each case, so that windows of the last case cannot match in this one.
    XClient x(server.display());
    ASSERT_TRUE(x.Connected());
    const std::vector<MadeWindow> made = Open(x, c.windows);

    const bool found = ActivateWindowByTitle(c.search);
    EXPECT_EQ(found, c.expected >= 0);

    if (c.expected < 0) {
      // The window never shown stays so. (The window manager may still be
      // moving the focus among the windows it has just mapped, so which one
      // is active proves nothing here.)
      x.Sync();
      // Index 1 is fixed: a further case without a match must also put its never-mapped window
      // second.
      const xcb_window_t neverShown = made[1].client;
      EXPECT_NE(x.ActiveWindow(), neverShown);
      EXPECT_NE(x.MapState(neverShown), XCB_MAP_STATE_VIEWABLE);
      // No WM_STATE shows that openbox never took the window over, so the search did not map it
      // even for a moment.
      EXPECT_FALSE(x.WmState(neverShown).has_value());
      continue;
    }
    if (!found) continue;
    const xcb_window_t w = made[c.expected].client;
    // Openbox carries out the activation on its own time, so the whole end state is polled for,
    // and all of it must hold in the same round.
    EXPECT_TRUE(WaitFor([&] {
      return x.ActiveWindow() == w && x.TopmostClient() == w && x.MapState(w) == XCB_MAP_STATE_VIEWABLE &&
             x.WmState(w) == kNormalState && !x.HasState(w, "_NET_WM_STATE_HIDDEN") &&
             !x.HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT") && !x.HasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ");
    })) << Describe(x, w);
  }
}

// Without a window manager the windows are the root's children; one that a
// manager of the old kind framed is found by its WM_STATE inside the frame.
TEST_F(WindowActivationTest, WithoutAWindowManagerTheTopmostMatchIsMappedRaisedAndFocused) {
  // Titles are read to their 1023rd character, which here is two bytes long.
  std::string endsAt1023, endsAt1024;
  // The title has 25 characters, so the loop adds 998 two-byte letters and 998 + 25 = 1023.
  // Counted in bytes the title would end at 2021, so a limit of 1023 bytes would miss it.
  for (std::size_t i = 0; i + std::strlen(kHelpTitle) < 1023; ++i) endsAt1023 += "\u00e9";
  // Must come before the next line, while endsAt1023 is still only the filler. 999 + 25 = 1024
  // puts the final "p" just past what is read, so this upper window must lose to the lower one.
  endsAt1024 = endsAt1023 + "\u00e9" + kHelpTitle;
  endsAt1023 += kHelpTitle;
  const Case cases[] = {
      {"of two mapped matches, the upper one; a never-mapped one above does not count",
       kHelpTitle,
       {{kHelpTitle, nullptr, Shown::kNormal},
        {"tandrel stripewright help", nullptr, Shown::kNormal},
        {kHelpTitle, nullptr, Shown::kNeverMapped},
        {"Notes", nullptr, Shown::kNormal}},
       1},
      {"an iconic match",
       kHelpTitle,
       {{kHelpTitle, nullptr, Shown::kNormal},
        {kHelpTitle, nullptr, Shown::kMinimised},
        {"Notes", nullptr, Shown::kNormal}},
       1},
      {"a match inside a frame",
       kHelpTitle,
       {{kHelpTitle, nullptr, Shown::kNormal},
        {kHelpTitle, nullptr, Shown::kInFrame},
        {"Notes", nullptr, Shown::kNormal}},
       1},
      {"a match that ends at the 1023rd character, but not at the 1024th",
       kHelpTitle,
       {{endsAt1023.c_str(), nullptr, Shown::kNormal}, {endsAt1024.c_str(), nullptr, Shown::kNormal}},
       0},
      {"none", kHelpTitle, {{"Notes", nullptr, Shown::kNormal}, {kHelpTitle, nullptr, Shown::kNeverMapped}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XClient x(server.display());
    ASSERT_TRUE(x.Connected());
    std::vector<MadeWindow> made;
    for (const TestWindow& wanted : c.windows) {
      made.push_back(Make(x, wanted));
      if (wanted.shown == Shown::kMinimised) {
        // The test plays the manager's part: WM_STATE on an unmapped window is what sets an iconic
        // client apart from one never shown. The second value is the icon window, here none.
        x.SetValues(made.back().client, x.Atom("WM_STATE"), x.Atom("WM_STATE"), {kIconicState, XCB_WINDOW_NONE});
      } else if (wanted.shown == Shown::kInFrame) {
        // The mark goes on the client, not the frame, and so does the title; the search has to
        // look below the root's children to find them.
        x.SetValues(made.back().client, x.Atom("WM_STATE"), x.Atom("WM_STATE"), {kNormalState, XCB_WINDOW_NONE});
        x.Map(made.back().client);
        x.Map(made.back().topLevel);
      } else if (wanted.shown == Shown::kNormal) {
        x.Map(made.back().client);
      }
    }
    // The search uses a connection of its own, and the server keeps no order between connections;
    // without this wait it could run before the windows exist.
    x.Sync();

    EXPECT_EQ(ActivateWindowByTitle(c.search), c.expected >= 0);

    // No manager stands between the call and the server here, so the results are checked at once
    // instead of polled for.
    x.Sync();
    if (c.expected < 0) continue;
    const MadeWindow& w = made[c.expected];
    EXPECT_EQ(x.Focus(), w.client);
    EXPECT_EQ(x.MapState(w.client), XCB_MAP_STATE_VIEWABLE);
    // The frame must be raised, not the client inside it, whose stacking among the root's children
    // does not exist.
    EXPECT_EQ(x.TopmostRootChild(), w.topLevel);
  }
}

TEST_F(WindowActivationTest, OnlyTheDisplayNamedByDisplayIsSearched) {
  XClient x(server.display());
  ASSERT_TRUE(x.Connected());
  // Both windows match and stay mapped throughout, so a failed search below can only come from the
  // display name.
  const MadeWindow lower = Make(x, {kHelpTitle, nullptr, Shown::kNormal});
  const MadeWindow upper = Make(x, {kHelpTitle, nullptr, Shown::kNormal});
  x.Map(lower.client);
  x.Map(upper.client);
  x.Sync();
  // In turn: no DISPLAY, an empty one, a well-formed name for a display that should not be
  // running, and a malformed name.
  const char* const elsewhere[] = {nullptr, "", ":59999", "not a display name"};
  for (const char* name : elsewhere) {
    display->Set(name);
    EXPECT_FALSE(ActivateWindowByTitle(kHelpTitle)) << (name ? name : "(no DISPLAY)");
  }
  // The counter-check: with the right name back, the same windows are found, and the upper one
  // gets the focus.
  display->Set(server.display().c_str());
  EXPECT_TRUE(ActivateWindowByTitle(kHelpTitle));
  x.Sync();
  EXPECT_EQ(x.Focus(), upper.client);
}

}  // namespace
}  // namespace tsw::test
