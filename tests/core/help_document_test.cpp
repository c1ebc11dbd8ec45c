// The help document as the Help menu opens it: every link inside it leads
// to a place in it, every picture it shows is there and every picture
// shipped with it is shown, and its chapters are numbered in order and
// listed in that order in its contents.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace tsw {
namespace {

const std::filesystem::path kHelpDir = std::filesystem::path(TSW_EXAMPLES_DIR) / ".." / "help";

std::string HelpText() {
  const std::vector<std::uint8_t> bytes = test::ReadFileBytes((kHelpDir / "tsw-help.html").string());
  return std::string(bytes.begin(), bytes.end());
}

// The first group of every match of `pattern` in `text`, in order.
std::vector<std::string> Matches(const std::string& text, const char* pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1].str());
  return found;
}

TEST(HelpDocument, LinksAndPicturesResolve) {
  const std::string html = HelpText();
  ASSERT_FALSE(html.empty());
  const std::vector<std::string> idList = Matches(html, R"re( id="([^"]+)")re");
  const std::set<std::string> ids(idList.begin(), idList.end());
  EXPECT_EQ(ids.size(), idList.size()) << "an id given twice";
  for (const std::string& target : Matches(html, R"re(href="#([^"]+)")re"))
    EXPECT_TRUE(ids.count(target)) << "a link to #" << target << ", which is nowhere";

  std::set<std::string> shown;
  for (const std::string& source : Matches(html, R"re(<img[^>]* src="([^"]+)")re")) {
    EXPECT_TRUE(std::filesystem::is_regular_file(kHelpDir / source)) << source << " is missing";
    shown.insert(source);
  }
  for (const auto& entry : std::filesystem::directory_iterator(kHelpDir / "tsw-help-images"))
    EXPECT_TRUE(shown.count("tsw-help-images/" + entry.path().filename().string()))
        << entry.path().filename() << " is shipped but never shown";
}

TEST(HelpDocument, ChaptersAreNumberedAndListedInOrder) {
  const std::string html = HelpText();
  const std::vector<std::string> numbers = Matches(html, R"re(<h2 id="[^"]+">(\d+)\. )re");
  const std::vector<std::string> chapters = Matches(html, R"re(<h2 id="([^"]+)">\d+\. )re");
  ASSERT_FALSE(chapters.empty());
  for (std::size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(numbers[i], std::to_string(i + 1)) << "chapter #" << chapters[i];

  // The contents list links the chapters, and their sections under them.
  const auto tocStart = html.find("<div class=\"toc\">");
  ASSERT_NE(tocStart, std::string::npos);
  const std::string toc = html.substr(tocStart, html.find("</div>", tocStart) - tocStart);
  const std::set<std::string> chapterIds(chapters.begin(), chapters.end());
  std::vector<std::string> listed;
  for (const std::string& target : Matches(toc, R"re(href="#([^"]+)")re"))
    if (chapterIds.count(target)) listed.push_back(target);
  EXPECT_EQ(listed, chapters);
}

}  // namespace
}  // namespace tsw
