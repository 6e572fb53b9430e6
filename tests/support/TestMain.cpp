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
  // The user's crontab is never the tests': a test that schedules names its own
  // crontab program, and one that forgets reaches a program that does not exist.
  qputenv("GRAVELIN_CRONTAB", (home.path() + QStringLiteral("/no-crontab-program")).toLocal8Bit());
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
