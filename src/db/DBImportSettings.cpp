/*
 * Holds the default column type for table creation; Load clears it, then reads it only when the
 * configuration file exists.
 */
#include "db/DBImportSettings.h"

#include "settings/GravelinSettings.h"
#include "settings/IniFile.h"

#include <QFileInfo>

QString TDBImportSettings::DefaultFieldType;

void TDBImportSettings::Load() {
  DefaultFieldType.clear();
  const QString path = ConfigIniPath();
  if (!QFileInfo::exists(path))
    return;
  TIniFile ini(path);
  DefaultFieldType =
      ini.ReadString(QStringLiteral("DBImport"), QStringLiteral("DefaultFieldType"), QString());
}
