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
bool TGravelinSettings::FirstViewFromContent = true;

void TGravelinSettings::Load() {
  const QString path = ConfigIniPath();
  if (!QFileInfo::exists(path))
    return;
  TMyIniFile ini(path);
  UseLobValueAsName = ini.ReadBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), false);
  FirstViewFromContent = ini.ReadBool(QStringLiteral("Viewer"), QStringLiteral("FirstViewFromContent"), true);
}

void TGravelinSettings::Save() {
  GetAppDataFolder();
  TIniFile ini(ConfigIniPath());
  ini.WriteBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), UseLobValueAsName);
  ini.WriteBool(QStringLiteral("Viewer"), QStringLiteral("FirstViewFromContent"), FirstViewFromContent);
}
