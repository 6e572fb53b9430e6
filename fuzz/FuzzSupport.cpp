/*
 * Gives every fuzz target one private temporary home, kept in a function-level static so it lasts
 * for the whole process, and makes HOME, the XDG folders and a work folder point into it before
 * any per-user store is touched.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir &Home() {
  static QTemporaryDir home;
  return home;
}
} // namespace

void UsePrivateHome() {
  static bool done = false;
  if (done)
    return;
  done = true;
  const QByteArray path = Home().path().toLocal8Bit();
  qputenv("HOME", path);
  qputenv("XDG_CONFIG_HOME", path + "/.config");
  qputenv("XDG_DATA_HOME", path + "/.local/share");
  QDir().mkpath(Home().path() + QStringLiteral("/work"));
}

QString FuzzWorkFolder() {
  UsePrivateHome();
  return Home().path() + QStringLiteral("/work");
}

QString WriteWorkFile(const QString &name, const QByteArray &bytes) {
  const QString path = FuzzWorkFolder() + QLatin1Char('/') + name;
  QFile file(path);
  // A work file that cannot be written aborts, so the failure is not mistaken for a finding in the
  // code under test.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    std::abort();
  file.write(bytes);
  return path;
}
