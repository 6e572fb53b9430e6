#include <gtest/gtest.h>

#include <QTemporaryDir>

#ifdef GRAVELIN_WIDGET_TESTS
#include "ui/GuiApplication.h"
#else
#include <QCoreApplication>
#endif

// Every test binary runs with per-user folders of its own, never the real ones.
int main(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
  // Widgets are always tested offscreen, also when tests are only listed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
#ifdef GRAVELIN_WIDGET_TESTS
  TGuiApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
