#pragma once

#include <QMap>
#include <QString>

// What a logon option sets on a database connection. The connection class
// implements it; TConnectionParams keeps the values for whoever applies them later.
class IConnectionParams {
public:
  virtual ~IConnectionParams() = default;
  virtual void SetServer(const QString &server) = 0;
  virtual void SetPort(int port) = 0;
  virtual void SetDatabase(const QString &database) = 0;
  virtual void SetUsername(const QString &username) = 0;
  virtual void SetPassword(const QString &password) = 0;
  // A provider-specific option such as "UseUnicode".
  virtual void SetProviderOption(const QString &name, const QString &value) = 0;
};

class TConnectionParams : public IConnectionParams {
public:
  void SetServer(const QString &server) override { Server = server; }
  void SetPort(int port) override { Port = port; }
  void SetDatabase(const QString &database) override { Database = database; }
  void SetUsername(const QString &username) override { Username = username; }
  void SetPassword(const QString &password) override { Password = password; }
  void SetProviderOption(const QString &name, const QString &value) override {
    ProviderOptions[name] = value;
  }

  QString Server;
  int Port = 0;
  QString Database;
  QString Username;
  QString Password;
  QMap<QString, QString> ProviderOptions;
};
