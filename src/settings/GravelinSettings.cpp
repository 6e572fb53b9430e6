#include "settings/GravelinSettings.h"

#include "settings/IniFile.h"
#include "util/Folders.h"

#include <QFileInfo>

QString ConfigIniPath() {
  try {
    return GetAppDataFolder() + QStringLiteral("config.ini");
  } catch (const std::exception &) {
    // No folder, so no file: readers keep their defaults, writers fail on the file.
    return GetRoamingAppDataFolder() + QStringLiteral("/DB2Gravelin/config.ini");
  }
}

bool TGravelinSettings::UseLobValueAsName = false;

void TGravelinSettings::Load() {
  const QString path = ConfigIniPath();
  if (!QFileInfo::exists(path))
    return;
  TMyIniFile ini(path);
  UseLobValueAsName = ini.ReadBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), false);
}

void TGravelinSettings::Save() {
  GetAppDataFolder();
  TIniFile ini(ConfigIniPath());
  ini.WriteBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), UseLobValueAsName);
}
