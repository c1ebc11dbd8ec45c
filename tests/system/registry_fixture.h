#pragma once

// Points both key stores into a scratch folder for one test and puts the
// previous stores back afterwards.

#include <gtest/gtest.h>

#include "core/scratch_folder.h"
#include "system/registry.h"

namespace tsw::test {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = CurrentKeyStoreLocations();
    SetKeyStoreLocations({UserStore(), MachineStore()});
  }
  void TearDown() override { SetKeyStoreLocations(previous_); }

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
};

}  // namespace tsw::test
