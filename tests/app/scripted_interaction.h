#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/user_interaction.h"

namespace tsw::test {

// Answers the editor's questions and choosers from a script and records
// everything that was asked, word for word.
class ScriptedInteraction : public UserInteraction {
 public:
  struct Asked {
    std::string kind;  // "message", "question", "color", "open", "save"
    std::string title;
    std::string text;  // message text, or the chooser's filter
    Icon icon = Icon::Information;
    RgbColor color = 0;  // the colour a colour chooser started at
    int filterIndex = 0;
    ChooserKind chooser = ChooserKind::None;  // whose folder a file chooser starts in
  };

  std::deque<bool> answers;                        // Yes/No questions; No when empty
  std::deque<std::optional<RgbColor>> colors;      // colour choosers; cancel when empty
  std::deque<FileChoice> files;                    // file choosers; cancel when empty
  std::deque<std::optional<FontChoice>> fonts;     // font choosers; cancel when empty
  std::vector<FontRequest> fontRequests;           // how each font chooser started
  std::vector<Asked> asked;

  void showMessage(const std::string& title, const std::string& text, Icon icon) override {
    asked.push_back({"message", title, text, icon});
  }
  bool askYesNo(const std::string& title, const std::string& text) override {
    asked.push_back({"question", title, text, Icon::Question});
    return Pop(answers, false);
  }
  std::optional<RgbColor> chooseColor(RgbColor start) override {
    asked.push_back({"color", "", "", Icon::Information, start});
    return Pop(colors, std::optional<RgbColor>{});
  }
  FileChoice chooseOpenFile(const FileRequest& r) override { return File("open", r); }
  std::optional<FontChoice> chooseFont(const FontRequest& r) override {
    asked.push_back({"font", "", r.face, Icon::Information});
    fontRequests.push_back(r);
    return Pop(fonts, std::optional<FontChoice>{});
  }
  FileChoice chooseSaveFile(const FileRequest& r) override { return File("save", r); }

  // The last thing asked, or an empty record.
  Asked last() const { return asked.empty() ? Asked{} : asked.back(); }

 private:
  FileChoice File(const char* kind, const FileRequest& r) {
    asked.push_back({kind, r.title, r.filter, Icon::Information, 0, r.filterIndex, r.kind});
    return Pop(files, FileChoice{});
  }
  template <typename T>
  static T Pop(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = queue.front();
    queue.pop_front();
    return value;
  }
};

}  // namespace tsw::test
