#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <utility>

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

TEST_F(RegistryTest, KeysNestNoDeeperThanTheRegistryAllows) {
  std::string path = "k";
  for (std::size_t depth = 1; depth < kMaxKeyDepth; ++depth) path += "\\k";
  EXPECT_TRUE(CreateKey(RegistryRoot::CurrentUser, path));
  EXPECT_TRUE(KeyExists(RegistryRoot::CurrentUser, path));
  EXPECT_FALSE(CreateKey(RegistryRoot::CurrentUser, path + "\\k"));
  EXPECT_FALSE(KeyExists(RegistryRoot::CurrentUser, path + "\\k"));
  // A file with a key a million levels deep is damaged, not a crash.
  std::string deep = "TSW key store 1\n[HKEY_CURRENT_USER";
  for (int depth = 0; depth < 1000000; ++depth) deep += "\\k";
  WriteFileBytes(UserStore(), deep + "]\nend\n");
  EXPECT_FALSE(KeyExists(RegistryRoot::CurrentUser, "k"));
  EXPECT_FALSE(CreateKey(RegistryRoot::CurrentUser, "k"));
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

// The whole tree spelt out, every name and text with its length, so that two
// trees compare without going through the store's own writing.
std::string Spelt(const StoredKey& key) {
  std::string out = std::to_string(key.name.size()) + ":" + key.name + "{";
  for (const StoredValue& value : key.values)
    out += std::to_string(value.name.size()) + ":" + value.name + "=" + std::to_string(value.text.size()) + ":" +
           value.text + ";";
  for (const auto& [folded, subkey] : key.subkeys) out += Spelt(*subkey);
  return out + "}";
}

TEST(KeyStoreTest, WhatTheReaderAcceptsIsWrittenBackAsTheSameTree) {
  const char* stores[] = {
      // Escaped backslashes in key names: inside, at the end, alone, doubled.
      "[HKEY_CURRENT_USER\\A^5CB]\n=x\n",
      "[HKEY_CURRENT_USER\\A^5C]\n[HKEY_CURRENT_USER\\A^5C\\B]\nv=1\n",
      "[HKEY_CURRENT_USER\\^5C]\n[HKEY_CURRENT_USER\\^5C^5C\\^5CA^5C]\n",
      "[HKEY_CURRENT_USER^5CSoftware]\n",
      // Brackets, equals signs and escapes of plain letters in key names.
      "[HKEY_CURRENT_USER\\a]b]\n[HKEY_CURRENT_USER\\x^5D]\n[HKEY_CURRENT_USER\\[y\\=z=]\n",
      "[HKEY_CURRENT_USER\\^41^5E]\n^5B=^5D\n",
      // Names that differ only in letter case are one key, one value.
      "[HKEY_CURRENT_USER\\ab]\nv=1\n[HKEY_CURRENT_USER\\AB]\nV=2\n",
      // Value names with backslashes, equals signs and brackets; bytes above 0x7F.
      "[HKEY_CLASSES_ROOT\\k]\na^5Cb\\c=\\\\\n^3D^5B=[=]\n\xc3\xa9=\xff\n",
      // A key named only in its subkey's line, and a root of another name.
      "[Other\\p\\q]\n[HKEY_LOCAL_MACHINE\\end]\nend=end\n",
  };
  for (const char* body : stores) {
    SCOPED_TRACE(body);
    const auto first = ParseKeyStore(std::string("TSW key store 1\n") + body + "end\n");
    ASSERT_TRUE(first.has_value());
    const std::string written = SerializeKeyStore(*first);
    const auto again = ParseKeyStore(written);
    ASSERT_TRUE(again.has_value()) << written;
    EXPECT_EQ(Spelt(*again), Spelt(*first)) << written;
    EXPECT_EQ(SerializeKeyStore(*again), written);
  }
}

TEST_F(RegistryTest, AKeyNameWithABackslashDoesNotStopLaterWrites) {
  std::filesystem::create_directories(std::filesystem::path(UserStore()).parent_path());
  WriteFileBytes(UserStore(), "TSW key store 1\n[HKEY_CURRENT_USER\\A^5C]\n=kept\nend\n");
  ASSERT_TRUE(CreateKey(RegistryRoot::CurrentUser, "Software\\Classes"));
  ASSERT_TRUE(SetStringValue(RegistryRoot::CurrentUser, "Software\\Classes", "", "x"));
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Classes", ""), "x");
  const auto stored = ParseKeyStore(ReadFileText(UserStore()));
  ASSERT_TRUE(stored.has_value());
  const StoredKey* user = stored->FindSubkey("HKEY_CURRENT_USER");
  ASSERT_NE(user, nullptr);
  const StoredKey* odd = user->FindSubkey("A\\");
  ASSERT_NE(odd, nullptr);
  ASSERT_NE(odd->FindValue(""), nullptr);
  EXPECT_EQ(odd->FindValue("")->text, "kept");
}

// Thousands of keys side by side, and long lists of values, as a store that
// grew over years (or was made to be slow) holds them.
TEST(KeyStoreTest, ABigStoreLoadsWhole) {
  std::string text = "TSW key store 1\n[HKEY_CURRENT_USER\\Software]\n";
  constexpr int kKeys = 80000;
  for (int i = kKeys - 1; i >= 0; --i) text += "[HKEY_CURRENT_USER\\Software\\key" + std::to_string(i) + "]\n";
  text += "[HKEY_CURRENT_USER\\Values]\n";
  for (int i = 0; i < kKeys; ++i) text += "v" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "end\n";
  const auto store = ParseKeyStore(text);
  ASSERT_TRUE(store.has_value());
  const StoredKey* software = store->FindSubkey("hkey_current_user")->FindSubkey("SOFTWARE");
  ASSERT_NE(software, nullptr);
  EXPECT_EQ(software->subkeys.size(), static_cast<std::size_t>(kKeys));
  EXPECT_NE(software->FindSubkey("KEY79999"), nullptr);
  const StoredKey* values = store->FindSubkey("HKEY_CURRENT_USER")->FindSubkey("Values");
  ASSERT_NE(values, nullptr);
  ASSERT_NE(values->FindValue("V41234"), nullptr);
  EXPECT_EQ(values->FindValue("V41234")->text, "41234");
  const auto again = ParseKeyStore(SerializeKeyStore(*store));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(Spelt(*again), Spelt(*store));
}

// How many times each store file was opened for reading and closed again
// without a write since the last call: the user's, then the machine's.
std::pair<int, int> StoreReads(int watch) {
  std::pair<int, int> reads;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_CLOSE_NOWRITE) && event->len > 0) {
        if (std::string_view(event->name) == "Registry.keys") ++reads.first;
        if (std::string_view(event->name) == "registry.keys") ++reads.second;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return reads;
}

TEST_F(RegistryTest, RegisteringAndUnregisteringReadEachStoreOnce) {
  ASSERT_TRUE(CreateKey(RegistryRoot::CurrentUser, "Software"));
  ASSERT_TRUE(CreateKey(RegistryRoot::ClassesRoot, "Other"));
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (scratch_ / "user").c_str(), IN_CLOSE_NOWRITE), 0);
  ASSERT_GE(::inotify_add_watch(watch, (scratch_ / "machine").c_str(), IN_CLOSE_NOWRITE), 0);
  const std::string program = scratch_ / "bin/tsw";
  RegisterFileType("tsw", "Project", "\"" + program + "\"", "\"" + program + "\",0", "TSW.Project", "open", "");
  EXPECT_EQ(StoreReads(watch), std::make_pair(1, 1));
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Classes\\TSW.Project\\shell\\open\\command", ""),
            "\"" + program + "\" \"%1\"");
  EXPECT_EQ(ReadStringValue(RegistryRoot::CurrentUser, "Software\\Classes\\.tsw", ""), "TSW.Project");
  EXPECT_EQ(ReadStringValue(RegistryRoot::ClassesRoot, "tsw_auto_file", ""), "Project");
  EXPECT_EQ(ReadStringValue(RegistryRoot::ClassesRoot, "tsw_auto_file\\DefaultIcon", ""), "\"" + program + "\",0");
  EXPECT_EQ(ReadStringValue(RegistryRoot::ClassesRoot, ".tsw", ""), "tsw_auto_file");
  StoreReads(watch);

  UnregisterFileType("tsw", "TSW.Project");
  EXPECT_EQ(StoreReads(watch), std::make_pair(1, 1));
  EXPECT_FALSE(KeyExists(RegistryRoot::CurrentUser, "Software\\Classes\\TSW.Project"));
  EXPECT_TRUE(KeyExists(RegistryRoot::CurrentUser, "Software\\Classes\\.tsw"));
  EXPECT_FALSE(KeyExists(RegistryRoot::ClassesRoot, "tsw_auto_file"));
  EXPECT_FALSE(KeyExists(RegistryRoot::ClassesRoot, ".tsw"));
  EXPECT_TRUE(KeyExists(RegistryRoot::ClassesRoot, "Other"));
  ::close(watch);
}

}  // namespace
}  // namespace tsw::test
