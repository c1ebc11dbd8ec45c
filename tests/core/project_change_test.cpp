/*
 * Checks that the difference between two projects can be undone and redone without loss.
 * CompareProjects takes an old and a new state and yields a ProjectChange, which
 * ApplyProjectChange plays onto a project in either direction. The parameterized test sends a list
 * of single edits through that round trip; the tests after it look at what a change contains, how
 * two changes merge, layers that share an id, and mirrorings. All but the mirroring test start
 * from the same small sample project.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "text/font.h"
#include "model/project.h"
#include "model/project_change.h"

namespace tsw {
namespace {

TextLayer Text(LayerId id, std::string content) {
  TextLayer t;
  t.Id = id;
  t.Name = "text " + std::to_string(id);
  t.TextContent = std::move(content);
  t.UseInternalFont = 1;
  return t;
}

// The picture is set directly, so the path is just a value to compare and no file has to exist
// there.
ImageLayer Picture(LayerId id) {
  ImageLayer i;
  i.Id = id;
  i.Name = "image " + std::to_string(id);
  i.ImagePath = "/pictures/" + std::to_string(id) + ".png";
  SetLayerImage(i, Image(3, 2, 32));
  return i;
}

// Two text layers and three image layers, in a stacking order of their own.
Project Sample() {
  // Text and image layers live in two collections, while LayerOrder mixes their ids. A change has
  // to restore both the place in the collection and the place in the stack.
  Project p;
  p.TextLayers = {Text(11, "first"), Text(12, "second")};
  p.ImageLayers = {Picture(21), Picture(22), Picture(23)};
  p.LayerOrder = {21, 11, 22, 12, 23};
  p.ProjectPath = "/projects/sample.tsw";
  return p;
}

// Every value, the collections' own order included.
void ExpectSame(const Project& a, const Project& b) {
  // ProjectPath is left out of the comparison, because a change does not carry it.
  EXPECT_EQ(SettingsOf(a), SettingsOf(b));
  EXPECT_EQ(a.LayerOrder, b.LayerOrder);
  EXPECT_EQ(a.TextLayers, b.TextLayers);
  EXPECT_EQ(a.ImageLayers, b.ImageLayers);
}

// One row of the parameterized test. The edit must really alter the sample, or the check for a
// non-empty change fails. The name becomes part of the test's name, where GoogleTest accepts
// letters, digits and underscores.
struct Edit {
  const char* name;
  std::function<void(Project&)> apply;
};

class ProjectChangeTest : public ::testing::TestWithParam<Edit> {};

TEST_P(ProjectChangeTest, UndoGivesTheProjectBeforeAndRedoTheProjectAfter) {
  const Project before = Sample();
  Project after = before;
  GetParam().apply(after);
  const ProjectChange change = CompareProjects(before, after);
  ASSERT_FALSE(change.empty());

  Project undone = after;
  ApplyProjectChange(undone, change, ChangeDirection::Undo);
  ExpectSame(undone, before);
  // Redo starts from the undone project, not from the edited one, so it has to bring every edited
  // value back by itself.
  Project redone = undone;
  ApplyProjectChange(redone, change, ChangeDirection::Redo);
  ExpectSame(redone, after);
  // The path is where the project lives, not an edit.
  EXPECT_EQ(redone.ProjectPath, before.ProjectPath);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ProjectChangeTest,
    ::testing::Values(
        Edit{"EffectTransparency", [](Project& p) { p.effect(EffectKind::Highlight).Transparency = 7; }},
        Edit{"EffectEntryAndColour",
             [](Project& p) {
               p.effect(EffectKind::Scanlines).EntryIndex = 2;
               p.effect(EffectKind::Scanlines).Color = 0x123456;
             }},
        Edit{"BorderOff", [](Project& p) { p.AddBorders = 0; }},
        Edit{"GradientColours",
             [](Project& p) {
               p.GradientType = 1;
               p.SecondColorB = 99;
             }},
        Edit{"AddTextLayer",
             [](Project& p) {
               // A new layer needs both steps: the layer in its collection and its id in the
               // stacking order.
               p.TextLayers.push_back(Text(13, "new"));
               p.LayerOrder.push_back(13);
             }},
        Edit{"RemoveFirstImageLayer", [](Project& p) { RemoveLayer(p, 21); }},
        Edit{"RemoveMiddleTextLayer", [](Project& p) { RemoveLayer(p, 11); }},
        Edit{"MoveLayer",
             [](Project& p) {
               // The move touches one layer, and the order stays as it was.
               p.ImageLayers[1].PosX += 7;
               p.ImageLayers[1].PosY -= 2;
             }},
        Edit{"Reorder", [](Project& p) { std::swap(p.LayerOrder[1], p.LayerOrder[2]); }},
        Edit{"TransparencyAndScale",
             [](Project& p) {
               p.ImageLayers[2].Transparency = 90;
               p.ImageLayers[2].Scale = 150;
             }},
        Edit{"EditTextLayer",
             [](Project& p) {
               p.TextLayers[1].TextContent = "changed";
               p.TextLayers[1].UseInternalFont = 0;
               p.TextLayers[1].UseCustomFont = 1;
             }},
        Edit{"EditImageLayerPicture",
             [](Project& p) {
               // Path, size, depth and mirroring change together, so undo has to bring back the
               // old picture along with the plain values.
               p.ImageLayers[0].ImagePath = "/pictures/other.png";
               SetLayerImage(p.ImageLayers[0], Image(5, 5, 24));
               p.ImageLayers[0].FlipX = 1;
             }}),
    [](const ::testing::TestParamInfo<Edit>& edit) { return std::string(edit.param.name); });

TEST(ProjectChange, NamesOnlyWhatChanged) {
  const Project before = Sample();
  EXPECT_TRUE(CompareProjects(before, before).empty());

  // Taking the first image layer out moves the others up in their
  // collection: they are not changed by it.
  Project after = before;
  RemoveLayer(after, 21);
  const ProjectChange removal = CompareProjects(before, after);
  // A layer that is gone has a value before and none after. RemoveLayer also takes the id out of
  // LayerOrder, so the old order is recorded, while the settings did not change and stay unset.
  ASSERT_EQ(removal.layers.size(), 1u);
  EXPECT_EQ(removal.layers[0].id, 21);
  EXPECT_EQ(removal.layers[0].before.size(), 1u);
  EXPECT_TRUE(removal.layers[0].after.empty());
  EXPECT_FALSE(removal.settingsBefore);
  EXPECT_TRUE(removal.orderBefore);

  // Only the path changed: saving under another name is not an edit.
  after = before;
  after.ProjectPath = "/elsewhere.tsw";
  EXPECT_TRUE(CompareProjects(before, after).empty());

  // Copies share their font and are equal; a font loaded anew is a change.
  Project fonts = before;
  // The font must load on the test machine, otherwise the next check stops the test.
  fonts.TextLayers[0].LoadedFont = Font::Load({"DejaVu Sans", 8, 0, 96});
  ASSERT_TRUE(fonts.TextLayers[0].LoadedFont);
  Project copy = fonts;
  EXPECT_TRUE(CompareProjects(fonts, copy).empty());
  // The same arguments give a second font object. Fonts count as equal by being the same object,
  // not by their description, so one layer is reported.
  copy.TextLayers[0].LoadedFont = Font::Load({"DejaVu Sans", 8, 0, 96});
  EXPECT_EQ(CompareProjects(fonts, copy).layers.size(), 1u);
}

TEST(ProjectChange, CombinedChangesKeepTheFirstOldAndTheLastNewValues) {
  const Project start = Sample();
  Project middle = start;
  // FirstColorR is edited in both steps, PosX in the first alone and the order in the second
  // alone. The combined change must therefore merge overlapping values and keep those that just
  // one side has.
  middle.FirstColorR = 1;
  middle.ImageLayers[0].PosX = 40;
  Project end = middle;
  end.FirstColorR = 12;
  end.LayerOrder = {11, 21, 22, 12, 23};
  const ProjectChange both =
      CombineChanges(CompareProjects(start, middle), CompareProjects(middle, end));
  Project undone = end;
  ApplyProjectChange(undone, both, ChangeDirection::Undo);
  ExpectSame(undone, start);
  // Redo must give 12, the last value of FirstColorR, and not the 1 it had in between.
  ApplyProjectChange(undone, both, ChangeDirection::Redo);
  ExpectSame(undone, end);

  // Typed back to where it was: nothing is left of the change.
  EXPECT_TRUE(CombineChanges(CompareProjects(start, middle), CompareProjects(middle, start)).empty());
}

TEST(ProjectChange, LayersSharingAnIdComeBackTogether) {
  // A file may give one id to two layers; removing the id takes both.
  Project before = Sample();
  // The image layer goes to the front of its collection and shares id 11 with a text layer.
  // Removing 11 leaves 4 of the 6 layers, and undo must put each of the two back into its own
  // collection at its old index.
  before.ImageLayers.insert(before.ImageLayers.begin(), Picture(11));
  Project after = before;
  RemoveLayer(after, 11);
  ASSERT_EQ(after.TextLayers.size() + after.ImageLayers.size(), 4u);
  const ProjectChange change = CompareProjects(before, after);
  ApplyProjectChange(after, change, ChangeDirection::Undo);
  ExpectSame(after, before);
}

TEST(ProjectChange, AChangedMirroringIsRequestedAgain) {
  Project before;
  Project after = before;
  // The flip button asks for a mirroring, and the render carries it out.
  after.effect(EffectKind::InnerGlow).FlippedVert = 1;
  const ProjectChange change = CompareProjects(before, after);

  Project undone = after;
  ApplyProjectChange(undone, change, ChangeDirection::Undo);
  const EffectSlot& glow = undone.effect(EffectKind::InnerGlow);
  EXPECT_EQ(glow.FlippedVert, 0);
  // Resetting FlippedVert alone would leave the picture mirrored, so undo also asks for one more
  // turn. The other axis and the other effects did not change and get no request.
  EXPECT_EQ(glow.PendingFlipVert, 1);  // the next render turns the picture back
  EXPECT_EQ(glow.PendingFlipHoriz, 0);
  EXPECT_EQ(undone.effect(EffectKind::Scanlines).PendingFlipVert, 0);
}

}  // namespace
}  // namespace tsw
