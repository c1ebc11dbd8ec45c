#include <gtest/gtest.h>

#include <filesystem>

#include "registry_fixture.h"
#include "system/key_store.h"

namespace tsw::test {
namespace {

TEST(KeyStoreLocationsTest, DefaultsPutTheUserStoreInTheDataFolderAndTheMachineStoreInASystemFolder) {
  const KeyStoreLocations locations = DefaultKeyStoreLocations("/home/ann/.local/share/TSW/");
  EXPECT_EQ(locations.userStore, "/home/ann/.local/share/TSW/Registry.keys");
  EXPECT_EQ(locations.machineStore, "/etc/tandrel-stripewright/registry.keys");
}

TEST_F(RegistryTest, CreateKeyMakesTheMissingParentsAndFindsNamesWithoutRegardToCase) {
  ASSERT_TRUE(CreateKey(RegistryRoot::CurrentUser, "Software\\Classes\\tsw.exe\\shell"));
  struct Case {
    const char* path;
    bool exists;
  };
  const Case cases[] = {
      {"Software", true},
      {"Software\\Classes", true},
      {"\\Software\\Classes\\tsw.exe", true},  // one leading backslash is dropped
      {"SOFTWARE\\classes\\TSW.EXE\\Shell", true},
      {"\\\\Software", false},  // but only one
      {"Software\\\\Classes", false},
      {"Software\\Classes\\tsw.exe\\shell\\open", false},
      {"", true},  // the root itself
  };
  for (const Case& c : cases) EXPECT_EQ(KeyExists(RegistryRoot::CurrentUser, c.path), c.exists) << c.path;
  // The roots are apart even where two share a store.
  EXPECT_FALSE(KeyExists(RegistryRoot::ClassesRoot, "Software"));
  ASSERT_TRUE(CreateKey(RegistryRoot::ClassesRoot, "\\.tsw"));
  EXPECT_TRUE(KeyExists(RegistryRoot::ClassesRoot, ".TSW"));
  EXPECT_FALSE(KeyExists(RegistryRoot::LocalMachine, ".tsw"));
  // A key keeps the spelling it was created with.
  ASSERT_TRUE(CreateKey(RegistryRoot::CurrentUser, "software\\CLASSES\\New"));
  EXPECT_NE(ReadFileText(UserStore()).find("[HKEY_CURRENT_USER\\Software\\Classes\\New]\n"), std::string::npos);
}

TEST_F(RegistryTest, CreateKeyRefusesEmptyPartsAndOpensTheRootForAnEmptyPath) {
  for (const char* path : {"a\\\\b", "a\\", "\\\\a"}) EXPECT_FALSE(CreateKey(RegistryRoot::CurrentUser, path)) << path;
  EXPECT_TRUE(CreateKey(RegistryRoot::CurrentUser, ""));
  EXPECT_TRUE(CreateKey(RegistryRoot::CurrentUser, "\\"));
  EXPECT_FALSE(std::filesystem::exists(UserStore()));  // nothing to write for any of them
}

TEST_F(RegistryTest, SetStringValueNeedsAnExistingKeyAndWritesTheDefaultValueForAnEmptyName) {
  EXPECT_FALSE(SetStringValue(RegistryRoot::CurrentUser, "Software\\Missing", "", "text"));
  EXPECT_FALSE(KeyExists(RegistryRoot::CurrentUser, "Software\\Missing"));
  ASSERT_TRUE(CreateKey(RegistryRoot::CurrentUser, "Software\\Key"));
  EXPECT_TRUE(SetStringValue(RegistryRoot::CurrentUser, "\\Software\\Key", "", "default"));
  EXPECT_TRUE(SetStringValue(RegistryRoot::CurrentUser, "software\\key", "Named", "one"));
  EXPECT_TRUE(SetStringValue(RegistryRoot::CurrentUser, "Software\\Key", "NAMED", "two"));  // the same value
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Key", ""), "default");
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Key", "named"), "two");
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Key", "Other"), "");
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesTheWholeSubtreeAndNothingBeside) {
  for (const char* path : {"A\\B\\C\\D", "A\\B\\E", "A\\F", "A\\B2", "G"})
    ASSERT_TRUE(CreateKey(RegistryRoot::CurrentUser, path));
  ASSERT_TRUE(SetStringValue(RegistryRoot::CurrentUser, "A\\B\\C", "", "deep"));
  EXPECT_TRUE(DeleteKeyTree(RegistryRoot::CurrentUser, "\\a\\b"));
  for (const char* gone : {"A\\B", "A\\B\\C", "A\\B\\C\\D", "A\\B\\E"})
    EXPECT_FALSE(KeyExists(RegistryRoot::CurrentUser, gone)) << gone;
  for (const char* kept : {"A", "A\\F", "A\\B2", "G"}) EXPECT_TRUE(KeyExists(RegistryRoot::CurrentUser, kept)) << kept;
  // Refused: an empty path, a missing key, a path with empty parts.
  for (const char* path : {"", "\\", "A\\B", "Z", "A\\\\F"})
    EXPECT_FALSE(DeleteKeyTree(RegistryRoot::CurrentUser, path)) << path;
  EXPECT_TRUE(KeyExists(RegistryRoot::CurrentUser, "A\\F"));
}

TEST_F(RegistryTest, KeysAndAnyValueTextSurviveAReloadOfTheStoreFile) {
  using namespace std::string_literals;
  const std::string awkward = "^41 %1 \"x\"=[y]\n\r\t\\ \x7f end \xc3\xa9\0z"s;
  const std::string awkwardName = "=[odd]^\n";
  ASSERT_TRUE(CreateKey(RegistryRoot::CurrentUser, "Software\\^41\\[x]\\end"));
  ASSERT_TRUE(SetStringValue(RegistryRoot::CurrentUser, "Software\\^41\\[x]\\end", "", awkward));
  ASSERT_TRUE(SetStringValue(RegistryRoot::CurrentUser, "Software\\^41\\[x]\\end", awkwardName, "=v"));
  ASSERT_TRUE(CreateKey(RegistryRoot::LocalMachine, "Software\\Tandrel"));
  const std::string userBytes = ReadFileText(UserStore());

  // Everything is read from the file again by each operation; a second run
  // of the program sees the same.
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "software\\^41\\[X]\\END", ""), awkward);
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\^41\\[x]\\end", awkwardName), "=v");
  EXPECT_TRUE(KeyExists(RegistryRoot::LocalMachine, "Software\\Tandrel"));
  const auto parsed = ParseKeyStore(userBytes);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(SerializeKeyStore(*parsed), userBytes);
  EXPECT_EQ(userBytes.find('\r'), std::string::npos);
  EXPECT_EQ(userBytes.rfind("TSW key store 1\n", 0), 0u);
}

TEST_F(RegistryTest, ADamagedStoreReadsAsEmptyAndIsNeverOverwritten) {
  ASSERT_TRUE(CreateKey(RegistryRoot::CurrentUser, "Software\\Kept"));
  const std::string good = ReadFileText(UserStore());
  const std::string damaged[] = {
      good.substr(0, good.size() - 2),                 // cut short
      good.substr(0, good.size() - 4),                 // the end line lost
      "TSW key store 2\n" + good.substr(16),           // another format
      good + "[HKEY_CURRENT_USER\\Late]\n",            // after the end
      "TSW key store 1\n=orphan value\nend\n",         // a value without a key
      "TSW key store 1\n[HKEY_CURRENT_USER\\^4]\nend\n",  // a broken escape
      "",
  };
  for (const std::string& bytes : damaged) {
    WriteFileBytes(UserStore(), bytes);
    EXPECT_FALSE(KeyExists(RegistryRoot::CurrentUser, "Software")) << bytes;
    EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Kept", ""), "") << bytes;
    // A write would replace what the file held with far less: refused.
    EXPECT_FALSE(CreateKey(RegistryRoot::CurrentUser, "Software\\New")) << bytes;
    EXPECT_FALSE(SetStringValue(RegistryRoot::CurrentUser, "", "", "x")) << bytes;
    EXPECT_FALSE(DeleteKeyTree(RegistryRoot::CurrentUser, "Software")) << bytes;
    EXPECT_EQ(ReadFileText(UserStore()), bytes);
  }
  // A folder where the file should be is no store either.
  std::filesystem::remove(UserStore());
  std::filesystem::create_directory(UserStore());
  EXPECT_FALSE(CreateKey(RegistryRoot::CurrentUser, "Software"));
  EXPECT_TRUE(std::filesystem::is_directory(UserStore()));
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenFailsEveryChange) {
  MakeMachineStoreUnwritable();
  EXPECT_FALSE(CreateKey(RegistryRoot::ClassesRoot, ".tsw"));
  EXPECT_FALSE(KeyExists(RegistryRoot::ClassesRoot, ".tsw"));
  EXPECT_FALSE(SetStringValue(RegistryRoot::ClassesRoot, "", "", "x"));
  EXPECT_FALSE(DeleteKeyTree(RegistryRoot::ClassesRoot, ".tsw"));
  // The per-user store is not touched by that.
  EXPECT_TRUE(CreateKey(RegistryRoot::CurrentUser, "Software"));
}

}  // namespace
}  // namespace tsw::test
