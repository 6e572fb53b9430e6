/*
 * Copies each parameter a logon option sets directly onto the referenced data-access connection,
 * with no checking. Provider-specific options go into its SpecificOptions map, keyed by name.
 */
#include "db/UniConnectionParams.h"

#include "dataaccess/Connection.h"

void TUniConnectionParams::SetServer(const QString &server) { FConnection.Server = server; }
void TUniConnectionParams::SetPort(int port) { FConnection.Port = port; }
void TUniConnectionParams::SetDatabase(const QString &database) { FConnection.Database = database; }
void TUniConnectionParams::SetUsername(const QString &username) { FConnection.Username = username; }
void TUniConnectionParams::SetPassword(const QString &password) { FConnection.Password = password; }
void TUniConnectionParams::SetProviderOption(const QString &name, const QString &value) {
  // Setting the same name again replaces the earlier value.
  FConnection.SpecificOptions[name] = value;
}
