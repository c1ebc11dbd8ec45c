// Which folder each command's file chooser starts in: the one last used for
// projects, for exported userbars or for layer pictures.
#include "dialogs/image_layer_dialog.h"
#include "editor_fixture.h"

namespace tsw::test {
namespace {

using ChooserStartTest = EditorTest;

TEST_F(ChooserStartTest, EachCommandAsksForItsKindOfFolder) {
  ui.answers = {true};  // the Open question
  MenuItem("File", "Open project")->trigger();
  MenuItem("File", "Save project As")->trigger();
  MenuItem("File", "Save userbar")->trigger();
  ImageLayerDialog(nullptr, ui, nullptr).browseButton->click();
  std::vector<std::pair<std::string, ChooserKind>> asked;
  for (const auto& a : ui.asked)
    if (a.kind == "open" || a.kind == "save") asked.emplace_back(a.title, a.chooser);
  const std::vector<std::pair<std::string, ChooserKind>> expected = {
      {"Open project", ChooserKind::Projects},
      {"Save project", ChooserKind::Projects},
      {"Please choose where to save the file", ChooserKind::Userbars},
      {"Open image file", ChooserKind::Pictures},
  };
  EXPECT_EQ(asked, expected);
}

}  // namespace
}  // namespace tsw::test
