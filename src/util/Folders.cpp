/*
 * Finds the per-user folders: home from HOME or the password database, the configuration folder
 * from XDG_CONFIG_HOME or home/.config, and documents from Qt's standard paths. Each result has
 * its trailing slashes stripped, so callers can append "/name" without doubling a slash;
 * GetAppDataFolder builds on the roaming folder and adds one level of its own.
 */
#include "util/Folders.h"

#include "util/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString GetHomeFolder() {
  QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) {
    // Cron and "env -i" start a program without HOME: the password database knows it.
    passwd entry{};
    passwd *found = nullptr;
    // A fixed buffer: when the entry does not fit, getpwuid_r fails and home stays empty.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = QFile::decodeName(found->pw_dir);
  }
  // Stops at one character so that "/" survives; "/home/u//" becomes "/home/u".
  while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
    home.chop(1);
  return home;
}

QString GetRoamingAppDataFolder() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
    const QString home = GetHomeFolder();
    if (home.isEmpty())
      return QString();
    // A home of "/" gives "/.config", not "//.config".
    folder = (home == QLatin1String("/") ? QString() : home) + QStringLiteral("/.config");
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
  // mkdir makes only the last level; its parent was made by mkpath in GetRoamingAppDataFolder.
  if (!info.isDir() && !QDir().mkdir(folder))
    throw EGravelin(QStringLiteral("Cannot create \"%1\"").arg(folder));
  return folder + QLatin1Char('/');
}

QString GetExceptionLogPath(const QString &name) {
  return GetAppDataFolder(name) + QStringLiteral("exception.log");
}
