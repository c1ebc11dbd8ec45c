// Font choosers name a family that several foundries ship as "C059 [urw]";
// the layer keeps the family's own name, the one fontconfig knows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/text_layer_dialog.h"
#include "scripted_interaction.h"

namespace tsw::test {
namespace {

TEST(FontFamilyName, AFoundryTagIsLeftOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"C059 [urw]", "C059"},
      {"DejaVu Sans [PfEd]", "DejaVu Sans"},
      {"DejaVu Sans", "DejaVu Sans"},
      {"Font [x] Pro", "Font [x] Pro"},  // not at the end: part of the name
      {"[urw]", "[urw]"},                // nothing before it
      {"Name []", "Name []"},            // no foundry in it
      {"", ""},
  };
  for (const auto& [given, family] : cases) EXPECT_EQ(FamilyWithoutFoundry(given), family) << given;
}

TEST(FontFamilyName, TheLayerGetsThePlainFamilyAndTheChooserStartsAtIt) {
  ScriptedInteraction ui;
  ui.fonts.push_back(UserInteraction::FontChoice{"DejaVu Serif [PfEd]", 100, 400, false});
  TextLayer layer;
  layer.UseInternalFont = 0;
  layer.UseCustomFont = 1;
  layer.CustomFontName = "DejaVu Sans [PfEd]";  // a file saved with the tag
  layer.TextContent = "Hi";
  TextLayerDialog dialog(nullptr, ui, &layer, 96);
  dialog.show();
  QTest::mouseClick(dialog.fontButton, Qt::LeftButton);
  ASSERT_EQ(ui.fontRequests.size(), 1u);
  EXPECT_EQ(ui.fontRequests.back().face, "DejaVu Sans");
  EXPECT_EQ(dialog.fontDescription->text(), "DejaVu Serif, 10, regular");
  QTest::mouseClick(dialog.acceptButton, Qt::LeftButton);
  auto record = dialog.takeResult();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->CustomFontName, "DejaVu Serif");
  ASSERT_TRUE(record->LoadedFont);
}

}  // namespace
}  // namespace tsw::test
