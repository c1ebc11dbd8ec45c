// The editor's tests run real widgets on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setFont(QFont("Tahoma", 8));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
