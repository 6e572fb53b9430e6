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
  // The default is not written: a file from before the option stays as it was.
  if (FirstViewFromContent) {
    if (ini.ValueExists(QStringLiteral("Viewer"), QStringLiteral("FirstViewFromContent")))
      ini.DeleteKey(QStringLiteral("Viewer"), QStringLiteral("FirstViewFromContent"));
  } else {
    ini.WriteBool(QStringLiteral("Viewer"), QStringLiteral("FirstViewFromContent"), false);
  }
}
