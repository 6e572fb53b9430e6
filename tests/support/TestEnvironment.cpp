/*
 * Scoped environment changes and small file helpers. TTempHome points HOME and the XDG folders
 * into its own temporary folder, TEnvironmentVariableScope sets one variable, and each puts back
 * what it saved when it ends.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TTempHome::TTempHome()
    : FOldHome(qgetenv("HOME")), FOldConfig(qgetenv("XDG_CONFIG_HOME")), FOldData(qgetenv("XDG_DATA_HOME")),
      FOldCache(qgetenv("XDG_CACHE_HOME")) {
  qputenv("HOME", FDir.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (FDir.path() + QStringLiteral("/.config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", (FDir.path() + QStringLiteral("/.local/share")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (FDir.path() + QStringLiteral("/.cache")).toLocal8Bit());
}

TTempHome::~TTempHome() {
  qputenv("HOME", FOldHome);
  qputenv("XDG_CONFIG_HOME", FOldConfig);
  qputenv("XDG_DATA_HOME", FOldData);
  qputenv("XDG_CACHE_HOME", FOldCache);
}

TEnvironmentVariableScope::TEnvironmentVariableScope(const char *name, const QByteArray &value)
    : FName(name), FWasSet(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
  qputenv(name, value);
}

TEnvironmentVariableScope::~TEnvironmentVariableScope() {
  if (FWasSet)
    qputenv(FName, FOld);
  else
    qunsetenv(FName);
}

QString WriteBytes(const QString &path, const QByteArray &bytes) {
  // Parent folders are created first; if the file cannot be opened nothing is written, and the
  // path is returned either way.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(bytes);
  return path;
}

QByteArray ReadBytes(const QString &path) {
  QFile f(path);
  // A file that cannot be read gives the same empty result as an empty file.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
