#pragma once

#include "db/ConnectionParams.h"

class TUniConnection;

// Lets a logon option put its values on the data-access layer's connection.
class TUniConnectionParams : public IConnectionParams {
public:
  explicit TUniConnectionParams(TUniConnection &connection) : FConnection(connection) {}
  void SetServer(const QString &server) override;
  void SetPort(int port) override;
  void SetDatabase(const QString &database) override;
  void SetUsername(const QString &username) override;
  void SetPassword(const QString &password) override;
  void SetProviderOption(const QString &name, const QString &value) override;

private:
  TUniConnection &FConnection;
};
