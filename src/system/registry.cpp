#include "system/registry.h"

#include <mutex>
#include <optional>
#include <vector>

#include "base/atomic_write.h"
#include "system/desktop_association.h"
#include "system/key_store.h"

namespace tsw {
namespace {

// Both stores are read, changed and written whole by each operation; one
// lock keeps two threads from writing over each other's change.
std::mutex& StoreMutex() {
  static std::mutex mutex;
  return mutex;
}

KeyStoreLocations& Locations() {
  // The user store needs the data folder, which only start-up knows; until
  // then every per-user operation fails.
  static KeyStoreLocations locations{"", DefaultKeyStoreLocations("").machineStore};
  return locations;
}

struct RootPlace {
  const std::string& storePath;
  const char* rootName;  // the top-level key of the store that holds the root
};

RootPlace PlaceOf(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot:
      return {Locations().machineStore, "HKEY_CLASSES_ROOT"};
    case RegistryRoot::LocalMachine:
      return {Locations().machineStore, "HKEY_LOCAL_MACHINE"};
    case RegistryRoot::CurrentUser:
      break;
  }
  return {Locations().userStore, "HKEY_CURRENT_USER"};
}

std::string_view WithoutLeadingBackslash(std::string_view path) {
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  return path;
}

// The key at `parts` below `root`, or null.
StoredKey* FindKey(StoredKey& root, const std::vector<std::string>& parts) {
  StoredKey* key = &root;
  for (const std::string& part : parts) {
    key = key->FindSubkey(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

// One operation's view of a root: its store loaded once, the path split.
// Every change the operation makes is written with one save.
struct Opened {
  RootPlace place;
  LoadedStore store;
  StoredKey* root = nullptr;
  std::optional<std::vector<std::string>> parts;

  Opened(RegistryRoot which, std::string_view path)
      : place(PlaceOf(which)), store(LoadKeyStore(place.storePath)), parts(PartsOf(path)) {
    // A root always exists, whether or not its store holds a line for it yet.
    root = &store.top.SubkeyOrNew(place.rootName);
  }
  static std::optional<std::vector<std::string>> PartsOf(std::string_view path) {
    auto parts = SplitKeyPath(WithoutLeadingBackslash(path));
    if (parts && parts->size() > kMaxKeyDepth) parts.reset();
    return parts;
  }
  StoredKey* Key() { return parts ? FindKey(*root, *parts) : nullptr; }
  // The key at `path` below the root, made with its missing parents; null
  // for a path with an empty part. `changed` is set when a key was made.
  StoredKey* Create(std::string_view path, bool& changed) {
    const auto keyParts = PartsOf(path);
    if (!keyParts) return nullptr;
    StoredKey* key = root;
    for (const std::string& part : *keyParts) {
      StoredKey* next = key->FindSubkey(part);
      if (next == nullptr) {
        next = &key->SubkeyOrNew(part);
        changed = true;
      }
      key = next;
    }
    return key;
  }
  // What opening a key with full access asks of the store: that it may be
  // changed. A damaged store is never changed, so that nothing it held is
  // lost before someone looks at it.
  bool Writable() const { return store.state != StoreState::Damaged && CanWriteFile(place.storePath); }
  bool Save() { return store.state != StoreState::Damaged && SaveKeyStore(place.storePath, store.top); }
};

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "tsw" or ".tsw" -> the class key name "tsw_auto_file"; the extension gets
// its dot back.
std::string ClassKeyOf(std::string& extension) {
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  std::string classKey = extension + "_auto_file";
  extension.insert(0, 1, '.');
  return classKey;
}

}  // namespace

KeyStoreLocations DefaultKeyStoreLocations(const std::string& dataFolder) {
  // /etc/tandrel-stripewright is root's to write, as HKEY_CLASSES_ROOT is
  // the administrator's.
  return {dataFolder.empty() ? std::string() : dataFolder + "Registry.keys",
          "/etc/tandrel-stripewright/registry.keys"};
}

void SetKeyStoreLocations(const KeyStoreLocations& locations) {
  std::lock_guard lock(StoreMutex());
  Locations() = locations;
}

const KeyStoreLocations& CurrentKeyStoreLocations() { return Locations(); }

bool CreateKey(RegistryRoot root, std::string_view path) {
  std::lock_guard lock(StoreMutex());
  Opened opened(root, path);
  if (!opened.parts) return false;
  // An empty path opens the root itself, which always exists.
  if (opened.parts->empty()) return true;
  if (opened.Key() != nullptr) return opened.Writable();
  StoredKey* key = opened.root;
  for (const std::string& part : *opened.parts) key = &key->SubkeyOrNew(part);
  return opened.Save();
}

bool SetStringValue(RegistryRoot root, std::string_view path, std::string_view valueName, std::string_view text) {
  std::lock_guard lock(StoreMutex());
  Opened opened(root, path);
  StoredKey* key = opened.Key();
  if (key == nullptr || !opened.Writable()) return false;
  // The key could be opened for writing; what the write itself does is not
  // part of the answer.
  if (key->SetValue(valueName, text)) opened.Save();
  return true;
}

bool KeyExists(RegistryRoot root, std::string_view path) {
  std::lock_guard lock(StoreMutex());
  Opened opened(root, path);
  return opened.Key() != nullptr;
}

bool DeleteKeyTree(RegistryRoot root, std::string_view path) {
  std::lock_guard lock(StoreMutex());
  Opened opened(root, path);
  if (!opened.parts || opened.parts->empty()) return false;
  std::vector<std::string> parentParts = *opened.parts;
  const std::string name = parentParts.back();
  parentParts.pop_back();
  StoredKey* parent = FindKey(*opened.root, parentParts);
  if (parent == nullptr) return false;
  if (!parent->RemoveSubkey(name)) return false;
  // The tree goes to the file in one piece: either all of it is gone or, when
  // the store cannot be written, none of it.
  return opened.Save();
}

std::string ReadStringValue(RegistryRoot root, std::string_view path, std::string_view valueName) {
  std::lock_guard lock(StoreMutex());
  Opened opened(root, path);
  const StoredKey* key = opened.Key();
  const StoredValue* value = key ? key->FindValue(valueName) : nullptr;
  return value ? value->text : std::string();
}

bool RegisterFileType(std::string extension, std::string description, std::string program, std::string icon,
                      std::string perUserClassName, std::string verb, std::string arguments) {
  extension = Trimmed(extension);
  description = Trimmed(description);
  program = Trimmed(program);
  icon = Trimmed(icon);
  perUserClassName = Trimmed(perUserClassName);
  verb = Trimmed(verb);
  arguments = Trimmed(arguments);

  const std::string classKey = ClassKeyOf(extension);
  if (program.empty() || program.front() != '"') program.insert(0, 1, '"');
  if (program.back() != '"') program += '"';
  if (arguments.empty()) arguments = "\"%1\"";
  const std::string command = program + " " + arguments;

  // Each root's store is read once, given all its keys and values, and
  // written once; a root that cannot be written (no rights to the machine
  // store) loses its keys and values and nothing else.
  const auto writeClass = [&](RegistryRoot root, const std::string& extensionKey, const std::string& extensionValue,
                              const std::string& classPath, const std::string& classDescription) {
    std::lock_guard lock(StoreMutex());
    Opened opened(root, "");
    bool changed = false;
    const auto set = [&](StoredKey* key, const std::string& text) {
      if (key != nullptr && key->SetValue("", text)) changed = true;
    };
    set(opened.Create(extensionKey, changed), extensionValue);
    StoredKey* classEntry = opened.Create(classPath, changed);
    if (!classDescription.empty()) set(classEntry, classDescription);
    set(opened.Create(classPath + "\\DefaultIcon", changed), icon);
    set(opened.Create(classPath + "\\shell\\" + verb + "\\command", changed), command);
    if (changed) opened.Save();
  };
  writeClass(RegistryRoot::ClassesRoot, extension, classKey, classKey, description);
  // The per-user class key carries no description.
  writeClass(RegistryRoot::CurrentUser, "Software\\Classes\\" + extension, perUserClassName,
             "Software\\Classes\\" + perUserClassName, "");
  // File managers know nothing of the keys; they open files through the
  // desktop's own association, whose entry quotes the path its own way.
  InstallDesktopAssociation(program.size() >= 2 ? program.substr(1, program.size() - 2) : std::string());
  return true;
}

bool UnregisterFileType(std::string extension, const std::string& perUserClassName) {
  const std::string classKey = ClassKeyOf(extension);
  if (perUserClassName.empty()) return false;
  // Each store is read once and, when a key went, written once.
  const auto removeKeys = [](RegistryRoot root, const std::vector<std::string>& paths) {
    std::lock_guard lock(StoreMutex());
    Opened opened(root, "");
    bool changed = false;
    for (const std::string& path : paths) {
      auto parts = Opened::PartsOf(path);
      if (!parts || parts->empty()) continue;
      const std::string name = parts->back();
      parts->pop_back();
      StoredKey* parent = FindKey(*opened.root, *parts);
      if (parent != nullptr && parent->RemoveSubkey(name)) changed = true;
    }
    if (changed) opened.Save();
  };
  removeKeys(RegistryRoot::ClassesRoot, {extension, classKey});
  // "Software\Classes\.tsw" of the user stays: only the class it names goes.
  removeKeys(RegistryRoot::CurrentUser, {"Software\\Classes\\" + perUserClassName});
  RemoveDesktopAssociation();
  return true;
}

void NotifyAssociationsChanged() {
  // The key stores are read afresh by every operation; only the desktop's
  // caches of MIME types and desktop entries need rebuilding.
  RefreshDesktopDatabases();
}

}  // namespace tsw
