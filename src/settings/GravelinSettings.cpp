#include "settings/GravelinSettings.h"

#include "settings/IniFile.h"
#include "util/Folders.h"

#include <QFileInfo>

QString ConfigIniPath() { return GetAppDataFolder() + QStringLiteral("config.ini"); }

bool TGravelinSettings::UseLobValueAsName = false;

void TGravelinSettings::Load() {
  const QString path = ConfigIniPath();
  if (!QFileInfo::exists(path))
    return;
  TMyIniFile ini(path);
  UseLobValueAsName = ini.ReadBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), false);
}

void TGravelinSettings::Save() {
  TIniFile ini(ConfigIniPath());
  ini.WriteBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), UseLobValueAsName);
}
