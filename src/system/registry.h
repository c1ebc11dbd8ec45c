#pragma once

#include <string>
#include <string_view>

namespace tsw {

// The program's registry: the keys that associate project files with the
// program. On Linux they live in small hierarchical stores of our own, one
// per user (HKEY_CURRENT_USER) and one for the machine (HKEY_CLASSES_ROOT
// and HKEY_LOCAL_MACHINE), which a normal user cannot write.
enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

// Where the two stores are kept.
struct KeyStoreLocations {
  std::string userStore;     // a file in the data folder
  std::string machineStore;  // a file in a system folder
};
// The stores for a data folder (ending in "/").
KeyStoreLocations DefaultKeyStoreLocations(const std::string& dataFolder);
// Chooses the stores for the rest of the run (start-up; tests point them at
// temporary folders).
void SetKeyStoreLocations(const KeyStoreLocations& locations);
const KeyStoreLocations& CurrentKeyStoreLocations();

// The four basic operations. Key paths are relative to the root, use
// backslashes, and lose one leading backslash; names compare without regard
// to letter case; an empty value name is the key's default value.
bool CreateKey(RegistryRoot root, std::string_view path);
bool SetStringValue(RegistryRoot root, std::string_view path, std::string_view valueName, std::string_view text);
bool KeyExists(RegistryRoot root, std::string_view path);
bool DeleteKeyTree(RegistryRoot root, std::string_view path);
// The default value of a key, or empty (for tests and the desktop side).
std::string ReadStringValue(RegistryRoot root, std::string_view path, std::string_view valueName);

// Writes the association keys; always true.
bool RegisterFileType(std::string extension, std::string description, std::string program, std::string icon,
                      std::string perUserClassName, std::string verb, std::string arguments);
// Removes them; false only when the per-user class name is empty.
bool UnregisterFileType(std::string extension, const std::string& perUserClassName);
// Tells the desktop that associations changed.
void NotifyAssociationsChanged();

}  // namespace tsw
