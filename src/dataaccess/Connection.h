#pragma once

#include "dataaccess/OdbcHandle.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TUniProvider;
class EDatabaseError;

// Something that holds a statement handle of a connection and must let go of it
// before the connection closes.
class TConnectionClient {
public:
  virtual ~TConnectionClient() = default;
  virtual void ConnectionClosing() = 0;
  // The connection is being destroyed: forget it.
  virtual void ConnectionDestroyed() = 0;
};

// The one database connection: the settings the logon puts on it, turned into an
// ODBC connection string by the provider named by ProviderName.
class TUniConnection {
public:
  TUniConnection();
  ~TUniConnection();
  TUniConnection(const TUniConnection &) = delete;
  TUniConnection &operator=(const TUniConnection &) = delete;

  QString ProviderName;
  QString Server;
  int Port = 0;
  QString Database;
  QString Username;
  QString Password;
  bool LoginPrompt = false;
  // Provider options such as "UseUnicode" (kept; the layer always talks UTF-16 to
  // the driver) and "Protocol" (DB2: "Standard" or "TCPIP").
  QMap<QString, QString> SpecificOptions;
  // Seconds to wait for the server when connecting.
  int LoginTimeout = 15;
  // What the transport below the driver (an SSH tunnel) knows about why the link to
  // the server broke; empty while it knows of nothing. The driver only sees its
  // socket closed, so its own text cannot say why.
  std::function<QString()> LinkDiagnosis;

  // Opens the connection; a driver failure raises EDatabaseError with its text.
  void Connect();
  void Disconnect();
  void Open() { Connect(); }
  void Close() { Disconnect(); }
  bool Connected() const { return FDbc != nullptr; }
  // True when the driver knows the link to the server is gone (the server stopped,
  // the network failed); a closed connection is not lost.
  bool IsLost() const;

  // Asks the server to stop the statement that runs on this connection now; called
  // from another thread than the one that runs it. False when none runs.
  bool CancelRunning();
  // Marks the statement handle that runs from now until EndRunning (the query does).
  void BeginRunning(void *stmt);
  void EndRunning();

  // Runs one statement without a result (no parameters).
  void ExecSQL(const QString &sql);
  // The server's product version text as the driver reports it.
  QString GetServerVersion() const;
  QString GetDBMSName() const;

  // Raw handles for the layer's own classes.
  void *EnvHandle() const { return FEnv.get(); }
  void *DbcHandle() const { return FDbc.get(); }
  // Raises error; when the driver lost or could not reach the server (SQLSTATE class
  // 08) and LinkDiagnosis has a reason, raises a copy with the reason after the
  // driver's text instead.
  [[noreturn]] void RaiseWithLinkDiagnosis(const EDatabaseError &error) const;
  // Raises "Connection is not open." when closed.
  void CheckConnected() const;
  TUniProvider &Provider() const;
  // Whether the driver lets SQLGetData read columns in any order.
  bool GetDataAnyOrder() const { return FAnyOrder; }
  // Whether SQLPutData needs the total length of a data-at-execution value up front.
  bool NeedLongDataLength() const { return FNeedLongDataLen; }
  QChar SearchPatternEscape() const { return FPatternEscape; }

  // SQLGetData calls of this connection's queries by the form the value was asked
  // for: wide text (converted by the driver) and bytes (binary values, and text the
  // driver hands as UTF-8).
  struct TPieceCounts {
    qint64 Wide = 0;
    qint64 Bytes = 0;
  };
  TPieceCounts &PieceCounts() { return FPieceCounts; }

  void AddClient(TConnectionClient *client) { FClients.insert(client); }
  void RemoveClient(TConnectionClient *client) { FClients.remove(client); }

private:
  QString GetInfoText(unsigned short infoType) const;

  // The connection goes before its environment.
  Odbc::TEnvHandle FEnv;
  Odbc::TDbcHandle FDbc;
  mutable std::unique_ptr<TUniProvider> FProvider;
  mutable QString FProviderFor;
  bool FAnyOrder = false;
  bool FNeedLongDataLen = false;
  QChar FPatternEscape;
  QSet<TConnectionClient *> FClients;
  std::mutex FRunningLock;
  void *FRunning = nullptr;
  TPieceCounts FPieceCounts;
};
