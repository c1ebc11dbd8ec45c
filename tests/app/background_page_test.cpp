// Page "Background": the colour bars and the number fields under them.
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

#include "editor_fixture.h"
#include "render/compositor.h"

namespace tsw::test {
namespace {

class BackgroundPageTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    SettingsPanel()->setCurrentIndex(1);
  }
  // Empties a field the way a user does: select everything, then delete it.
  static void ClearByKeys(QLineEdit* field) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
  }
  // The userbar of a new project whose first colour is (r, g, b).
  Image NewProjectUserbarWithFirstColour(int r, int g, int b) const {
    Project p;
    p.FirstColorR = r;
    p.FirstColorG = g;
    p.FirstColorB = b;
    EffectCatalogs catalogs = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR);
    RenderTargets targets;
    RenderUserbar(p, catalogs, targets);
    return targets.userbar;
  }
  int Component(int index) {
    const Project& p = window->project();
    const int values[6] = {p.FirstColorR, p.FirstColorG, p.FirstColorB, p.SecondColorR, p.SecondColorG, p.SecondColorB};
    return values[index];
  }
};

// One key step on any bar: the field shows the new value, the render uses
// it, and writing the field does not count as a second change.
TEST_F(BackgroundPageTest, ABarStepShowsInItsFieldAndRendersOnce) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(ColorBars()[i]->objectName().toStdString());
    QSlider* bar = ColorBars()[i];
    const int start = bar->value();
    const int renders = window->renderCount();
    const Image before = window->renderTargets().userbar;
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_PageUp);
    const int expected = std::min(start + 10, 255);
    EXPECT_EQ(bar->value(), expected);
    EXPECT_EQ(ColorFields()[i]->text(), QString::number(expected));
    EXPECT_EQ(window->renderCount(), renders + 1);
    EXPECT_EQ(Component(i), expected);
    EXPECT_NE(window->renderTargets().userbar, before);
  }
}

TEST_F(BackgroundPageTest, ANumberAbove255StaysInTheFieldButCountsAs255) {
  QLineEdit* field = ColorFields()[0];
  ClearByKeys(field);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(ColorBars()[0]->value(), 0);

  const int renders = window->renderCount();
  QTest::keyClicks(field, "300");
  EXPECT_EQ(field->text(), "300");
  EXPECT_EQ(ColorBars()[0]->value(), 255);
  EXPECT_EQ(window->project().FirstColorR, 255);
  EXPECT_EQ(window->renderCount(), renders + 3);  // one render per key
  EXPECT_EQ(window->renderTargets().userbar, NewProjectUserbarWithFirstColour(255, 140, 0));
}

TEST_F(BackgroundPageTest, ClearingAFieldSetsItsBarToZero) {
  QLineEdit* field = ColorFields()[1];  // first green, 140 in a new project
  ClearByKeys(field);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(ColorBars()[1]->value(), 0);
  EXPECT_EQ(window->project().FirstColorG, 0);
  EXPECT_EQ(window->renderTargets().userbar, NewProjectUserbarWithFirstColour(0, 0, 0));
}

TEST_F(BackgroundPageTest, FieldsTakeDigitsOnly) {
  struct Case {
    const char* typed;
    const char* shown;
    int value;
  };
  const Case cases[] = {{"a-1", "1", 1}, {"4 2", "42", 42}, {"+7x", "7", 7}, {"0099", "0099", 99}};
  QLineEdit* field = ColorFields()[2];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ClearByKeys(field);
    QTest::keyClicks(field, c.typed);
    EXPECT_EQ(field->text(), c.shown);
    EXPECT_EQ(ColorBars()[2]->value(), c.value);
    EXPECT_EQ(window->project().FirstColorB, c.value);
  }
}

}  // namespace
}  // namespace tsw::test
