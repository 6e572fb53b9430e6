#pragma once

#include <QString>

// Settings kept in the per-user store under "Software\Tallowmark\DB2Gravelin".
class TAppSettings {
public:
  static inline const QString KeyPath = QStringLiteral("Software\\Tallowmark\\DB2Gravelin");

  // Whether the start-a-task dialog opens with the main window; stored inverted
  // as "NotShowLaunch" ("-1" / "0").
  static bool ShowLaunch;

  static void Load();
  static void Save();
};
