#include "util/Folders.h"

#include "util/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString GetRoamingAppDataFolder() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
      home = QDir::homePath();
    if (home.isEmpty())
      return QString();
    folder = home + QStringLiteral("/.config");
  }
  QDir().mkpath(folder);
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
    folder.chop(1);
  return folder;
}

QString GetDocumentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
    folder.chop(1);
  return folder;
}

QString GetAppDataFolder(const QString &name) {
  QString folder = GetRoamingAppDataFolder() + QLatin1Char('/') + name;
  QFileInfo info(folder);
  if (!info.isDir() && !QDir().mkdir(folder))
    throw EGravelin(QStringLiteral("Cannot create \"%1\"").arg(folder));
  return folder + QLatin1Char('/');
}

QString GetExceptionLogPath(const QString &name) {
  return GetAppDataFolder(name) + QStringLiteral("exception.log");
}
