// The real editor failing on a private X server managed by openbox: the crash
// window appears, and closing it or the editor's main window ends the editor
// with exit code 0.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/scratch_folder.h"
#include "private_x_server.h"
#include "storage/app_settings.h"
#include "system/crash_handler.h"

namespace tsw::test {
namespace {

// xcb hands replies over as malloc'd memory the caller must free, so free is the deleter. A null
// reply is fine here, as unique_ptr never calls its deleter on null.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// What a taskbar sees of the desktop, and asks of the window manager.
class Desktop {
 public:
  explicit Desktop(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    // xcb_connect gives back a connection object even when it fails, so the error check must come
    // before the setup data is read. After a failure root_ stays XCB_WINDOW_NONE, which is what
    // Connected() tests.
    if (!xcb_connection_has_error(c_)) root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Desktop() { xcb_disconnect(c_); }

  bool Connected() const { return root_ != XCB_WINDOW_NONE; }

  xcb_atom_t Atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  std::string Property(xcb_window_t window, const char* name, xcb_atom_t type) {
    // The length limit counts 4-byte units, so 4096 reads at most 16384 bytes of the property.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, Atom(name), type, 0, 4096), nullptr), &std::free);
    if (!reply) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    // The length counts items, not bytes: three atoms of format 32 give 3 * (32 / 8) = 12 bytes. A
    // property that isn't set has format 0 and length 0, which makes an empty string.
    return {bytes, bytes + xcb_get_property_value_length(reply.get()) * (reply->format / 8)};
  }

  std::vector<std::uint32_t> Values(xcb_window_t window, const char* name, xcb_atom_t type) {
    const std::string bytes = Property(window, name, type);
    // Meant for format 32 properties, where 12 bytes become three values. Copying with memcpy
    // avoids reading the char buffer through a pointer of another type.
    std::vector<std::uint32_t> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
  }

  // The managed window with this title; none when there is none.
  xcb_window_t Titled(const std::string& title) {
    // The window manager keeps this list on the root window, so nothing is found until one runs. A
    // window destroyed after the list was read gives no reply, hence an empty title that doesn't
    // match.
    for (const std::uint32_t window : Values(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
      if (Property(window, "_NET_WM_NAME", Atom("UTF8_STRING")) == title) return window;
    return XCB_WINDOW_NONE;
  }

  bool Protocol(xcb_window_t window, const char* protocol) {
    const auto protocols = Values(window, "WM_PROTOCOLS", XCB_ATOM_ATOM);
    return std::find(protocols.begin(), protocols.end(), Atom(protocol)) != protocols.end();
  }

  // As a taskbar's close item, or the close box, asks for it.
  void Close(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("_NET_CLOSE_WINDOW");
    message.data.data32[1] = 2;  // from a pager, acting for the user
    // Goes to the root window with the substructure masks, so it reaches the window manager and
    // not the window itself; the manager then asks the window to close.
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // The reply is of no interest. Waiting for it flushes the event and ensures the server has
    // handled it before Close returns.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

  xcb_window_t root() const { return root_; }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

class EditorCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kFatalErrorHandlerAvailable)
      GTEST_SKIP() << "the sanitizer build keeps the sanitizer's own fault reports: no fatal error handler there";
#ifndef TSW_EDITOR_PATH
    GTEST_SKIP() << "core-only builds have no editor";
#endif
    if (server.display().empty()) GTEST_SKIP() << server.failure();
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(server.Run(windowManager, {openbox, "--sm-disable"},
                           {"HOME=" + folder.path().string(), "XDG_CONFIG_HOME=" + folder / "config",
                            "XDG_CACHE_HOME=" + folder / "cache", "XDG_DATA_HOME=" + folder / "data"}));
    // Run only tells that the process was forked. A window manager sets this root property once it
    // is in charge, and Titled and Close depend on that.
    ASSERT_TRUE(WaitFor([&] { return !desktop.Property(desktop.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }))
        << "openbox did not take over the display";
    // Settings exist already, so the main window is the first thing shown.
    LoadAppSettings(ChooseDataFolder(folder / "no-program/", folder / "config").DataFolder);
  }

  // The test on editor matters: kill with a pid of -1 would signal every process this user may
  // signal. A positive value means an editor that hasn't been waited for yet.
  void TearDown() override {
    if (editor > 0) {
      ::kill(editor, SIGKILL);
      ::waitpid(editor, nullptr, 0);
    }
  }

  void StartEditor() {
#ifdef TSW_EDITOR_PATH
    std::vector<std::string> environment;
    // Variables set again below are dropped first, so that the editor never sees two entries of
    // one name. WAYLAND_DISPLAY is dropped for good. The goto leaves the inner loop and skips the
    // push_back in one step.
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      for (const char* dropped : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_CONFIG_HOME="})
        if (entry.starts_with(dropped)) goto next;
      environment.push_back(entry);
    next:;
    }
    for (const std::string& added : {"DISPLAY=" + server.display(), std::string("QT_QPA_PLATFORM=xcb"),
                                     "HOME=" + folder.path().string(), "XDG_CONFIG_HOME=" + folder / "config"})
      environment.push_back(added);
    std::vector<char*> env;
    // These pointers lead into the strings, so they are taken only once the vector is complete;
    // growing it could move the strings.
    for (std::string& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    std::string program = TSW_EDITOR_PATH;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&editor, argv[0], &files, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&files);
#endif
  }

  // The editor's exit status once it has ended; -1 while it runs.
  int EditorStatus() {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the editor runs. Once it returns the pid the process
    // is reaped, so editor is cleared to keep TearDown from signalling a number that may belong to
    // another process by then.
    if (::waitpid(editor, &status, WNOHANG) != editor) return -1;
    editor = -1;
    return status;
  }

  // Order matters: members are destroyed from last to first, so the connection closes before
  // openbox is stopped, then the server ends, and the folder they used goes last.
  ScratchFolder folder;
  PrivateXServer server;
  ChildProcess windowManager;
  Desktop desktop{server.display()};
  pid_t editor = -1;
};

// Each round starts a fresh editor on the same display and crashes it with a real SIGSEGV; only
// the window that gets closed differs.
TEST_F(EditorCrashTest, ClosingTheCrashWindowOrTheMainWindowEndsTheEditorWithZero) {
  for (const char* closed : {"Tandrel Stripewright Error Log", "Tandrel Stripewright v2.1"}) {
    SCOPED_TRACE(closed);
    StartEditor();
    xcb_window_t mainWindow = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitFor([&] { return (mainWindow = desktop.Titled("Tandrel Stripewright v2.1")) != 0; },
                        std::chrono::seconds(30)));
    ASSERT_TRUE(desktop.Protocol(mainWindow, "WM_DELETE_WINDOW"));

    ::kill(editor, SIGSEGV);
    xcb_window_t crashWindow = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitFor([&] { return (crashWindow = desktop.Titled("Tandrel Stripewright Error Log")) != 0; },
                        std::chrono::seconds(30)));
    // The crash report has taken over the main window's close requests.
    ASSERT_TRUE(WaitFor([&] { return !desktop.Protocol(mainWindow, "WM_DELETE_WINDOW"); }));
    EXPECT_EQ(EditorStatus(), -1) << "the editor must wait for the crash window";

    desktop.Close(std::string(closed) == "Tandrel Stripewright v2.1" ? mainWindow : crashWindow);
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return (status = EditorStatus()) != -1; }, std::chrono::seconds(30)));
    // status is the raw wait status, so both checks are needed: an editor killed by SIGSEGV fails
    // WIFEXITED, while a normal exit with 0 passes.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The next round searches for the same title, so this one's window has to be gone from the
    // list first.
    EXPECT_TRUE(WaitFor([&] { return desktop.Titled("Tandrel Stripewright Error Log") == XCB_WINDOW_NONE; }));
  }
}

}  // namespace
}  // namespace tsw::test
