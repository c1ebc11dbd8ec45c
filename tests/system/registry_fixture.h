#pragma once

// Points both key stores, and the desktop's per-user data and settings
// folders the association writes to, into a scratch folder for one test, and
// puts the previous ones back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "core/scratch_folder.h"
#include "system/registry.h"

namespace tsw::test {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = CurrentKeyStoreLocations();
    SetKeyStoreLocations({UserStore(), MachineStore()});
    for (auto& [name, value] : desktopFolders_) {
      if (const char* old = std::getenv(name)) value = old;
      ::setenv(name, (scratch_ / name).c_str(), 1);
    }
  }
  void TearDown() override {
    SetKeyStoreLocations(previous_);
    for (const auto& [name, value] : desktopFolders_)
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
  }

  std::string DataHome() const { return scratch_ / "XDG_DATA_HOME"; }
  std::string ConfigHome() const { return scratch_ / "XDG_CONFIG_HOME"; }

  std::string UserStore() const { return scratch_ / "user/Registry.keys"; }
  std::string MachineStore() const { return scratch_ / "machine/registry.keys"; }

  // A machine store no one can write, not even root: its folder is a file.
  void MakeMachineStoreUnwritable() {
    WriteFileBytes(scratch_ / "afile", "not a folder");
    SetKeyStoreLocations({UserStore(), scratch_ / "afile/registry.keys"});
  }

  ScratchFolder scratch_;

 private:
  KeyStoreLocations previous_;
  // The user's folders, and the system's too, so that what this machine has
  // installed (even this very program) is not seen.
  std::pair<const char*, std::optional<std::string>> desktopFolders_[4] = {
      {"XDG_DATA_HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_DATA_DIRS", {}}, {"XDG_CONFIG_DIRS", {}}};
};

}  // namespace tsw::test
