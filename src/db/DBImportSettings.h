#pragma once

#include <QString>

// The default column type of table creation, from "config.ini" (section
// "DBImport", key "DefaultFieldType"); empty when not configured.
class TDBImportSettings {
public:
  static QString DefaultFieldType;
  // Reads the value once at start-up; a missing file leaves it empty.
  static void Load();
};
