/*
 * Registers and unregisters a file type against registry stores kept as text files, one for the
 * machine and one for the user, and checks which keys result. Registration supplies the arguments,
 * with defaults that a test changes one at a time, and RegisteredKeys lists what should then
 * exist. ExpectKeys compares the two through the registry's read functions, while some tests
 * compare the store files' text to show that nothing changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "registry_fixture.h"

namespace tsw::test {
namespace {

// What the Preferences dialog passes for a program at /opt/tsw/bin/tsw.
struct Registration {
  std::string extension = "tsw";
  std::string description = "Tandrel Stripewright Project";
  std::string program = "\"/opt/tsw/bin/tsw\"";
  std::string icon = "\"/opt/tsw/bin/tsw\",0";
  // Names the class on the per-user side only. The machine side builds its own from the extension:
  // "tsw" gives "tsw_auto_file".
  std::string perUserClassName = "tsw";
  std::string verb = "Open with TSW";
  std::string arguments = "\"%1\"";

  bool Register() const {
    return RegisterFileType(extension, description, program, icon, perUserClassName, verb, arguments);
  }
};

struct ExpectedKey {
  RegistryRoot root;
  std::string path;
  std::string defaultValue;  // empty: the key has none
};

// Six machine keys come first, then six per-user keys; the test with the unwritable machine store
// splits the list at that point. The per-user class carries no description, unlike tsw_auto_file.
std::vector<ExpectedKey> RegisteredKeys(const std::string& command) {
  const std::string icon = "\"/opt/tsw/bin/tsw\",0";
  return {
      {RegistryRoot::ClassesRoot, ".tsw", "tsw_auto_file"},
      {RegistryRoot::ClassesRoot, "tsw_auto_file", "Tandrel Stripewright Project"},
      {RegistryRoot::ClassesRoot, "tsw_auto_file\\DefaultIcon", icon},
      {RegistryRoot::ClassesRoot, "tsw_auto_file\\shell", ""},
      {RegistryRoot::ClassesRoot, "tsw_auto_file\\shell\\Open with TSW", ""},
      {RegistryRoot::ClassesRoot, "tsw_auto_file\\shell\\Open with TSW\\command", command},
      {RegistryRoot::CurrentUser, "Software\\Classes\\.tsw", "tsw"},
      {RegistryRoot::CurrentUser, "Software\\Classes\\tsw", ""},
      {RegistryRoot::CurrentUser, "Software\\Classes\\tsw\\DefaultIcon", icon},
      {RegistryRoot::CurrentUser, "Software\\Classes\\tsw\\shell", ""},
      {RegistryRoot::CurrentUser, "Software\\Classes\\tsw\\shell\\Open with TSW", ""},
      {RegistryRoot::CurrentUser, "Software\\Classes\\tsw\\shell\\Open with TSW\\command", command},
  };
}

constexpr const char* kCommand = "\"/opt/tsw/bin/tsw\" \"%1\"";

// A missing default value and an empty one both match an empty defaultValue here, so the key's
// existence is checked separately.
void ExpectKeys(const std::vector<ExpectedKey>& keys) {
  for (const ExpectedKey& key : keys) {
    EXPECT_TRUE(KeyExists(key.root, key.path)) << key.path;
    EXPECT_EQ(ReadStringValue(key.root, key.path, ""), key.defaultValue) << key.path;
  }
}

TEST_F(RegistryTest, RegisterWritesTheTwelveKeysAndTwiceEqualsOnce) {
  ASSERT_TRUE(Registration{}.Register());
  ExpectKeys(RegisteredKeys(kCommand));
  // Comparing whole files after the second registration also catches duplicated or reordered
  // entries, which key lookups would miss.
  const std::string user = ReadFileText(UserStore());
  const std::string machine = ReadFileText(MachineStore());
  // The valueless keys hold no default value at all, not an empty one.
  EXPECT_NE(machine.find("[HKEY_CLASSES_ROOT\\tsw_auto_file\\shell]\n[HKEY_CLASSES_ROOT\\tsw_auto_file\\shell\\Open "
                         "with TSW]\n[HKEY_CLASSES_ROOT\\tsw_auto_file\\shell\\Open with TSW\\command]\n=" +
                         std::string(kCommand) + "\n"),
            std::string::npos);

  ASSERT_TRUE(Registration{}.Register());
  EXPECT_EQ(ReadFileText(UserStore()), user);
  EXPECT_EQ(ReadFileText(MachineStore()), machine);
}

TEST_F(RegistryTest, RegisterTrimsTheArgumentsTakesTheDotOrNotAndQuotesTheProgramOnce) {
  struct Case {
    const char* what;
    Registration registration;
    std::string command;
  };
  Registration dotted;
  dotted.extension = ".tsw";
  Registration padded;
  padded.extension = "  .tsw ";
  padded.description = " Tandrel Stripewright Project  ";
  padded.program = "  \"/opt/tsw/bin/tsw\" ";
  padded.icon = " \"/opt/tsw/bin/tsw\",0 ";
  padded.perUserClassName = " tsw ";
  padded.verb = " Open with TSW ";
  padded.arguments = "  \"%1\"  ";
  Registration bare;
  bare.program = "/opt/tsw/bin/tsw";
  Registration halfQuoted;
  halfQuoted.program = "\"/opt/tsw/bin/tsw";
  Registration noArguments;
  // Blank arguments trim to nothing, and the command then falls back to "%1" in quotes, the same
  // as kCommand.
  noArguments.arguments = "   ";
  Registration otherArguments;
  otherArguments.arguments = "-open \"%1\"";
  const Case cases[] = {
      {"tsw", Registration{}, kCommand},
      {".tsw", dotted, kCommand},
      {"padded", padded, kCommand},
      {"unquoted program", bare, kCommand},
      {"half quoted program", halfQuoted, kCommand},
      {"empty arguments", noArguments, kCommand},
      {"own arguments", otherArguments, "\"/opt/tsw/bin/tsw\" -open \"%1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without removing both stores, keys left by an earlier case could satisfy the checks of a
    // later one.
    std::filesystem::remove(UserStore());
    std::filesystem::remove(MachineStore());
    ASSERT_TRUE(c.registration.Register());
    ExpectKeys(RegisteredKeys(c.command));
    // These two names would appear if a dot were put before ".tsw" again, or if the class name
    // were built from the extension with its dot.
    EXPECT_FALSE(KeyExists(RegistryRoot::ClassesRoot, "..tsw"));
    EXPECT_FALSE(KeyExists(RegistryRoot::ClassesRoot, ".tsw_auto_file"));
  }
}

TEST_F(RegistryTest, RegisterStillWritesThePerUserKeysWhenTheMachineStoreCannotBeWritten) {
  MakeMachineStoreUnwritable();
  // The result is still true although none of the six machine keys gets written.
  EXPECT_TRUE(Registration{}.Register());
  const std::vector<ExpectedKey> keys = RegisteredKeys(kCommand);
  for (const ExpectedKey& key : keys) {
    if (key.root == RegistryRoot::ClassesRoot) {
      EXPECT_FALSE(KeyExists(key.root, key.path)) << key.path;
    }
  }
  // Index 6 is the first CurrentUser row of RegisteredKeys.
  ExpectKeys({keys.begin() + 6, keys.end()});
}

TEST_F(RegistryTest, UnregisterRemovesTheClassSubtreesButLeavesThePerUserExtensionKey) {
  ASSERT_TRUE(Registration{}.Register());
  ASSERT_TRUE(CreateKey(RegistryRoot::ClassesRoot, ".png"));  // someone else's
  // Registration never writes this key, so its removal shows that the class goes as a whole
  // subtree and not key by key.
  ASSERT_TRUE(CreateKey(RegistryRoot::ClassesRoot, "tsw_auto_file\\shell\\print\\command"));
  EXPECT_TRUE(UnregisterFileType(".tsw", "tsw"));
  for (const char* gone : {".tsw", "tsw_auto_file", "tsw_auto_file\\DefaultIcon", "tsw_auto_file\\shell",
                           "tsw_auto_file\\shell\\print"})
    EXPECT_FALSE(KeyExists(RegistryRoot::ClassesRoot, gone)) << gone;
  EXPECT_FALSE(KeyExists(RegistryRoot::CurrentUser, "Software\\Classes\\tsw"));
  EXPECT_TRUE(KeyExists(RegistryRoot::ClassesRoot, ".png"));
  // The per-user extension key still names the class "tsw" even though that class has just been
  // removed.
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Classes\\.tsw", ""), "tsw");
}

TEST_F(RegistryTest, UnregisterWithNothingRegisteredReportsTrueAndAnEmptyClassNameFalse) {
  EXPECT_TRUE(UnregisterFileType("tsw", "tsw"));
  // Unregistering must not create a store file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(UserStore()));
  EXPECT_FALSE(std::filesystem::exists(MachineStore()));

  ASSERT_TRUE(Registration{}.Register());
  const std::string machine = ReadFileText(MachineStore());
  // An empty class name is refused before anything is removed, so even the machine keys of "tsw"
  // stay as they were.
  EXPECT_FALSE(UnregisterFileType("tsw", ""));
  EXPECT_EQ(ReadFileText(MachineStore()), machine);
  // No trimming here: " tsw" is another extension, and nothing of it exists.
  EXPECT_TRUE(UnregisterFileType(" tsw", " tsw"));
  EXPECT_EQ(ReadFileText(MachineStore()), machine);
}

}  // namespace
}  // namespace tsw::test
