/*
 * Registers, for each of the kinds DB2 and SQLite, its provider, logon option, helper and
 * dictionary classes under unit-qualified names, then loads the import settings. Provider names
 * follow TDBObjectFactory::ProviderClassName, so kind DB2 gives DB2UniProvider.TDB2UniProvider.
 */
#include "db/DBModule.h"

#include "dataaccess/UniProvider.h"
#include "db/DB2DBDictionary.h"
#include "db/DB2DBLogonOption.h"
#include "db/DBHelper.h"
#include "db/DBImportSettings.h"
#include "db/RttiUtil.h"
#include "db/SQLiteDBDictionary.h"
#include "db/SQLiteDBLogonOption.h"

void InitializeDBModule() {
  // DB2. The logon form and the table creator are registered by their own modules
  // under "UDB2LogonForm.TDB2LogonForm" and "UDB2TableCreator.TDB2TableCreator".
  TRttiUtil::RegisterClass<TDB2UniProvider>(QStringLiteral("DB2UniProvider.TDB2UniProvider"));
  TRttiUtil::RegisterClass<TDB2DBLogonOption>(QStringLiteral("UDB2DBLogonOption.TDB2DBLogonOption"));
  TRttiUtil::RegisterClass<TDB2DBHelper>(QStringLiteral("UDB2DBHelper.TDB2DBHelper"));
  TRttiUtil::RegisterClass<TDB2DBDictionary>(QStringLiteral("UDB2DBDictionary.TDB2DBDictionary"));
  // SQLite, the embedded kind.
  TRttiUtil::RegisterClass<TSQLiteUniProvider>(QStringLiteral("SQLiteUniProvider.TSQLiteUniProvider"));
  TRttiUtil::RegisterClass<TSQLiteDBLogonOption>(QStringLiteral("USQLiteDBLogonOption.TSQLiteDBLogonOption"));
  TRttiUtil::RegisterClass<TSQLiteDBHelper>(QStringLiteral("USQLiteDBHelper.TSQLiteDBHelper"));
  TRttiUtil::RegisterClass<TSQLiteDBDictionary>(QStringLiteral("USQLiteDBDictionary.TSQLiteDBDictionary"));
  // Load clears the default field type before reading, so a repeated call replaces it.
  TDBImportSettings::Load();
}
