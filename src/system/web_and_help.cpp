#include "system/web_and_help.h"

#include <sys/stat.h>

#include <cstdlib>

#include "model/ascii_case.h"
#include "system/window_activation.h"

#ifndef TSW_WEBSITE_ADDRESS
#define TSW_WEBSITE_ADDRESS "https://www.tandrel.com/"
#endif
#ifndef TSW_HELP_FILE
#define TSW_HELP_FILE "tsw-help.html"
#endif

namespace tsw {
namespace {

std::string WithoutQuotesTrimmed(std::string text) {
  std::erase(text, '"');
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A file of more than 0 bytes.
bool FileHasBytes(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// The program-files folder, by the kind of system. This system is none of
// those that have one, so Internet Explorer is looked for under "\".
std::string ProgramFilesFolder() { return {}; }

}  // namespace

std::string WebsiteAddress() { return TSW_WEBSITE_ADDRESS; }
std::string HelpFileName() { return TSW_HELP_FILE; }

void OpenUrl(const std::string& address, const ProgramStarter& start) {
  std::string url = address;
  const std::string lower = AsciiLowered(address.substr(0, 8));
  if (!url.empty() && !lower.starts_with("http://") && !lower.starts_with("https://")) url = "http://" + url;

  const std::string command =
      ReadRegistryString(RegistryRoot::LocalMachine, "Software\\Classes\\http\\shell\\open\\command\\", "");
  std::string program;
  if (command.find('~') != std::string::npos) {
    program = command.substr(0, command.find(' '));  // a short path holds no blanks
  } else if (const std::size_t open = command.find('"'); open != std::string::npos) {
    const std::size_t close = command.find('"', open + 1);
    program = command.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  std::string folder = WithoutQuotesTrimmed(FolderPart(program));
  program = WithoutQuotesTrimmed(program);

  if (!FileHasBytes(program)) {
    std::string programFiles = ProgramFilesFolder();
    if (!programFiles.ends_with('\\')) programFiles += '\\';
    program = programFiles + "Internet Explorer\\iexplore.exe";
    folder = FolderPart(program);
  }
  // The browser gets the address alone, not the options its command names.
  if (FileHasBytes(program))
    start(program, url, folder);
  else
    start(url, "", "");
}

std::string ReadRegistryString(RegistryRoot root, std::string keyPath, const std::string& valueName) {
  if (keyPath.starts_with('\\')) keyPath.erase(0, 1);
  // The registry opens a key named with a closing backslash as the key itself.
  if (keyPath.ends_with('\\')) keyPath.pop_back();
  const std::string value = ReadStringValue(root, keyPath, valueName);
  // A value longer than the reading buffer of 8192 bytes, its final zero
  // included, is not read.
  if (value.size() >= 8192) return {};
  return ExpandEnvironmentText(value);
}

std::string ExpandEnvironmentText(const std::string& text) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t percent = text.find('%', at);
    if (percent == std::string::npos) {
      result.append(text, at, std::string::npos);
      break;
    }
    result.append(text, at, percent - at);
    const std::size_t close = text.find('%', percent + 1);
    if (close == std::string::npos) {  // an unfinished reference stays as it is
      result.append(text, percent, std::string::npos);
      break;
    }
    const std::string name = text.substr(percent + 1, close - percent - 1);
    const char* value = name.empty() || name.find('=') != std::string::npos ? nullptr : std::getenv(name.c_str());
    if (value != nullptr)
      result += value;
    else
      result.append(text, percent, close - percent + 1);  // an unknown name keeps both signs
    at = close + 1;
  }
  return result;
}

void ShowHelp(const ProgramStarter& start) {
  if (!ActivateWindowByTitle(kHelpWindowTitle)) start(HelpFileName(), "", "");
}

}  // namespace tsw
