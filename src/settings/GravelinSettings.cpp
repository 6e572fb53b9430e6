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
bool TGravelinSettings::XmlKeepLayout = true;

namespace {
// An option that is on by default is written only when off, so that a file from
// before the option keeps its form.
void WriteOnlyWhenOff(TIniFile &ini, const QString &section, const QString &name, bool on) {
  if (on) {
    if (ini.ValueExists(section, name))
      ini.DeleteKey(section, name);
  } else {
    ini.WriteBool(section, name, false);
  }
}
} // namespace

void TGravelinSettings::Load() {
  const QString path = ConfigIniPath();
  if (!QFileInfo::exists(path))
    return;
  TMyIniFile ini(path);
  UseLobValueAsName = ini.ReadBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), false);
  FirstViewFromContent = ini.ReadBool(QStringLiteral("Viewer"), QStringLiteral("FirstViewFromContent"), true);
  XmlKeepLayout = ini.ReadBool(QStringLiteral("Viewer"), QStringLiteral("XmlKeepLayout"), true);
}

void TGravelinSettings::Save() {
  GetAppDataFolder();
  TIniFile ini(ConfigIniPath());
  ini.WriteBool(QStringLiteral("Export"), QStringLiteral("UseLobValueAsName"), UseLobValueAsName);
  WriteOnlyWhenOff(ini, QStringLiteral("Viewer"), QStringLiteral("FirstViewFromContent"),
                   FirstViewFromContent);
  WriteOnlyWhenOff(ini, QStringLiteral("Viewer"), QStringLiteral("XmlKeepLayout"), XmlKeepLayout);
}
