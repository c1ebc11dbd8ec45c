#pragma once

#include <string>

#include "system/program_launch.h"
#include "system/registry.h"

namespace tsw {

// The maker's web site, a setting of the build.
std::string WebsiteAddress();
// The help document's file name, a setting of the build; it lies in the
// program's folder, which is the current folder while the editor runs.
std::string HelpFileName();
// The text by which the open help window is recognised; the help document's
// title contains it.
inline constexpr const char* kHelpWindowTitle = "Tandrel Stripewright Help";

// Opens `address` in the web browser: "http://" is put before an address
// without a scheme; the browser is the one the machine's key store names for
// http, else Internet Explorer in the program-files folder, else whatever the
// desktop opens addresses with.
void OpenUrl(const std::string& address, const ProgramStarter& start = StartProgram);

// A string value from the key stores with its %NAME% references expanded;
// empty when the key or the value is missing.
std::string ReadRegistryString(RegistryRoot root, std::string keyPath, const std::string& valueName);
// Replaces every %NAME% naming a defined environment variable by its value;
// other references stay as they are.
std::string ExpandEnvironmentText(const std::string& text);

// Brings an open help window to the front, or opens the help document.
void ShowHelp(const ProgramStarter& start = StartProgram);

}  // namespace tsw
