// Opening the web site: which program the browser command in the machine's
// key store leads to, watched through a recording starter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "registry_fixture.h"
#include "system/web_and_help.h"

namespace tsw::test {
namespace {

struct Start {
  std::string file, arguments, folder;
  friend bool operator==(const Start&, const Start&) = default;
};
std::ostream& operator<<(std::ostream& out, const Start& s) {
  return out << "{" << s.file << " | " << s.arguments << " | " << s.folder << "}";
}

constexpr const char* kBrowserKey = "Software\\Classes\\http\\shell\\open\\command";

class OpenUrlTest : public RegistryTest {
 protected:
  std::vector<Start> Open(const std::string& address) {
    std::vector<Start> starts;
    OpenUrl(address, [&](const std::string& f, const std::string& a, const std::string& d) {
      starts.push_back({f, a, d});
    });
    return starts;
  }
  void SetBrowserCommand(const std::string& command) {
    ASSERT_TRUE(CreateKey(RegistryRoot::LocalMachine, kBrowserKey));
    ASSERT_TRUE(SetStringValue(RegistryRoot::LocalMachine, kBrowserKey, "", command));
  }
};

TEST_F(OpenUrlTest, AddressGetsASchemeOnlyWhenItHasNone) {
  // No browser command at all: the address goes to the desktop as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"www.tandrel.com", "http://www.tandrel.com"},
      {"HTTPS://WWW.TANDREL.COM/", "HTTPS://WWW.TANDREL.COM/"},
      {"Http://x.test", "Http://x.test"},
      {"ftp://x.test", "http://ftp://x.test"},
      {"", ""},
  };
  for (const auto& [address, opened] : cases) {
    EXPECT_EQ(Open(address), (std::vector<Start>{{opened, "", ""}})) << address;
  }
}

TEST_F(OpenUrlTest, BrowserCommandNamesTheProgramThatGetsTheAddressAlone) {
  const std::string folder = scratch_ / "Web Browser";
  std::filesystem::create_directories(folder);
  const std::string browser = folder + "/b";
  WriteFileBytes(browser, "#!/bin/sh\n");
  WriteFileBytes(scratch_ / "PROGRA~1", "");  // an empty file is no program
  const std::string shortFolder = scratch_ / "SHORT~1";
  std::filesystem::create_directories(shortFolder);
  WriteFileBytes(shortFolder + "/b", "x");
  ::setenv("TSW_TEST_BROWSERS", folder.c_str(), 1);

  struct Case {
    std::string command;
    Start start;
  };
  const Case cases[] = {
      // A quoted program and its own options: the options are not used.
      {"\"" + browser + "\" --new-window -- \"%1\"", {browser, "http://x.test", folder + "/"}},
      // No second quote: the program runs to the end of the command.
      {"\"" + browser, {browser, "http://x.test", folder + "/"}},
      // A short path holds no blanks: the program is the first word.
      {shortFolder + "/b %1", {shortFolder + "/b", "http://x.test", shortFolder + "/"}},
      // Environment references are expanded before the command is taken apart.
      {"\"%TSW_TEST_BROWSERS%/b\" %1", {browser, "http://x.test", folder + "/"}},
      // Neither quotes nor a short path, an empty program file, a missing
      // one: no Internet Explorer either, so the desktop opens the address.
      {browser + " %1", {"http://x.test", "", ""}},
      {"\"" + scratch_ / "PROGRA~1" + "\" %1", {"http://x.test", "", ""}},
      {"\"" + scratch_ / "missing" + "\"", {"http://x.test", "", ""}},
  };
  for (const Case& c : cases) {
    SetBrowserCommand(c.command);
    EXPECT_EQ(Open("x.test"), std::vector<Start>{c.start}) << c.command;
  }
  ::unsetenv("TSW_TEST_BROWSERS");
}

TEST_F(OpenUrlTest, RegistryStringsAreReadWithAClosingBackslashAndExpanded) {
  ::setenv("TSW_TEST_NAME", "value", 1);
  ASSERT_TRUE(CreateKey(RegistryRoot::LocalMachine, "A\\B"));
  ASSERT_TRUE(SetStringValue(RegistryRoot::LocalMachine, "A\\B", "", "x%TSW_TEST_NAME%y"));
  ASSERT_TRUE(SetStringValue(RegistryRoot::LocalMachine, "A\\B", "Long", std::string(8191, 'a')));
  ASSERT_TRUE(SetStringValue(RegistryRoot::LocalMachine, "A\\B", "TooLong", std::string(8192, 'a')));
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, "\\A\\B\\", ""), "xvaluey");
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, "A\\B", "Long").size(), 8191u);
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, "A\\B", "TooLong"), "");
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, "A\\B", "Missing"), "");
  EXPECT_EQ(ReadRegistryString(RegistryRoot::LocalMachine, "A\\Nothing", ""), "");
  ::unsetenv("TSW_TEST_NAME");
}

TEST(ExpandEnvironmentTextTest, ReplacesDefinedNamesAndKeepsTheRest) {
  ::setenv("TSW_TEST_A", "alpha", 1);
  ::setenv("TSW_TEST_EMPTY", "", 1);
  ::unsetenv("TSW_TEST_UNSET");
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"%TSW_TEST_A%", "alpha"},
      {"a%TSW_TEST_A%b%TSW_TEST_A%c", "aalphabalphac"},
      {"[%TSW_TEST_EMPTY%]", "[]"},
      // An unknown name stays with both signs; scanning goes on after it.
      {"%TSW_TEST_UNSET%%TSW_TEST_A%", "%TSW_TEST_UNSET%alpha"},
      {"50%% off", "50%% off"},
      {"100% sure", "100% sure"},
      {"%TSW_TEST_A", "%TSW_TEST_A"},
      // A value is not expanded again.
      {"%TSW_TEST_PERCENT%", "%TSW_TEST_A%"},
  };
  ::setenv("TSW_TEST_PERCENT", "%TSW_TEST_A%", 1);
  for (const auto& [text, expanded] : cases) EXPECT_EQ(ExpandEnvironmentText(text), expanded) << text;
  for (const char* name : {"TSW_TEST_A", "TSW_TEST_EMPTY", "TSW_TEST_PERCENT"}) ::unsetenv(name);
}

TEST(ShowHelpTest, OpensTheHelpDocumentWhenNoHelpWindowIsOpen) {
  // Without a display no window can be found.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  std::vector<Start> starts;
  ShowHelp([&](const std::string& f, const std::string& a, const std::string& d) { starts.push_back({f, a, d}); });
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(starts, (std::vector<Start>{{HelpFileName(), "", ""}}));
  EXPECT_EQ(HelpFileName(), "tsw-help.html");
}

}  // namespace
}  // namespace tsw::test
