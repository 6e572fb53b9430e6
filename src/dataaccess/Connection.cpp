/*
 * Opens and closes one ODBC connection from the logon's settings, reads driver capabilities after
 * each connect, and lets another thread cancel the running statement. Statement holders register
 * as clients. They are told before the handles are freed and again when the connection is
 * destroyed. A provider, cached by name, builds the connection string and failure hints.
 */
#include "dataaccess/Connection.h"

#include "dataaccess/Odbc.h"
#include "dataaccess/Query.h"
#include "dataaccess/UniProvider.h"

TUniConnection::TUniConnection() = default;

TUniConnection::~TUniConnection() {
  Disconnect();
  // Iterates over a copy, since a client may remove itself from FClients while it is being
  // notified.
  const auto clients = FClients;
  for (TConnectionClient *client : clients)
    client->ConnectionDestroyed();
}

TUniProvider &TUniConnection::Provider() const {
  // The provider is rebuilt when ProviderName has changed since it was made, so a new name takes
  // effect on the next connect.
  if (!FProvider || FProviderFor != ProviderName) {
    FProvider = TUniProviders::Create(ProviderName);
    FProviderFor = ProviderName;
  }
  return *FProvider;
}

void TUniConnection::RaiseWithLinkDiagnosis(const EDatabaseError &error) const {
  // SQLSTATE class 08 is a connection error, such as "08001" or "08S01"; any other error is raised
  // unchanged.
  const QString reason =
      error.SqlState.startsWith(QLatin1String("08")) && LinkDiagnosis ? LinkDiagnosis() : QString();
  if (reason.isEmpty())
    throw error;
  throw EDatabaseError(error.Message() + QLatin1Char('\n') + reason, error.SqlState, error.NativeError);
}

void TUniConnection::CheckConnected() const {
  if (!Connected())
    throw EDatabaseError(QStringLiteral("Connection is not open."));
}

bool TUniConnection::IsLost() const {
  if (!Connected())
    return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  const SQLRETURN ret = SQLGetConnectAttr(FDbc.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
  // A failed attribute query counts as not lost.
  return SQL_SUCCEEDED(ret) && dead == SQL_CD_TRUE;
}

void TUniConnection::Connect() {
  if (Connected())
    return;
  const QString connectString = Provider().BuildConnectString(*this);
  SQLHENV rawEnv = SQL_NULL_HENV;
  SQLRETURN ret = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &rawEnv);
  if (!SQL_SUCCEEDED(ret))
    throw EDatabaseError(QStringLiteral("Can not allocate the ODBC environment."));
  // Handles are wrapped at once, so a throw below frees them; they move into FEnv and FDbc only on
  // success, which leaves Connected false after a failure.
  Odbc::TEnvHandle env(rawEnv);
  SQLSetEnvAttr(rawEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC rawDbc = SQL_NULL_HDBC;
  ret = SQLAllocHandle(SQL_HANDLE_DBC, rawEnv, &rawDbc);
  if (!SQL_SUCCEEDED(ret))
    throw EDatabaseError(Odbc::Diagnostics(SQL_HANDLE_ENV, rawEnv));
  Odbc::TDbcHandle dbc(rawDbc);
  // Zero or a negative value leaves the driver's default login timeout.
  if (LoginTimeout > 0)
    SQLSetConnectAttr(rawDbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(LoginTimeout)), 0);
  SQLWCHAR out[1024];
  SQLSMALLINT outLength = 0;
  // SQL_DRIVER_NOPROMPT stops the driver from asking for missing values with its own dialog.
  ret = SQLDriverConnectW(rawDbc, nullptr, Odbc::W(connectString), SQL_NTS, out, 1024, &outLength,
                          SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(ret)) {
    QString state;
    int native = 0;
    QString message = Odbc::Diagnostics(SQL_HANDLE_DBC, rawDbc, &state, &native);
    if (message.isEmpty())
      message = QStringLiteral("Can not connect to the database.");
    const QString hint = Provider().ConnectFailureHint(*this, state);
    if (!hint.isEmpty())
      message += QLatin1Char('\n') + hint;
    // A class 08 failure here gets the tunnel's reason added too.
    RaiseWithLinkDiagnosis(EDatabaseError(message, state, native));
  }
  FEnv = std::move(env);
  FDbc = std::move(dbc);
  // When this query fails, FAnyOrder keeps its earlier value.
  SQLUINTEGER getDataExtensions = 0;
  if (SQL_SUCCEEDED(SQLGetInfoW(rawDbc, SQL_GETDATA_EXTENSIONS, &getDataExtensions, sizeof(getDataExtensions),
                                nullptr)))
    FAnyOrder = (getDataExtensions & SQL_GD_ANY_ORDER) != 0;
  // The driver answers "Y" or "N".
  FNeedLongDataLen = GetInfoText(SQL_NEED_LONG_DATA_LEN).startsWith(QLatin1Char('Y'));
  const QString escape = GetInfoText(SQL_SEARCH_PATTERN_ESCAPE);
  FPatternEscape = escape.isEmpty() ? QChar() : escape.at(0);
}

void TUniConnection::Disconnect() {
  // Statements go first: the driver frees them with the connection.
  const auto clients = FClients;
  for (TConnectionClient *client : clients)
    client->ConnectionClosing();
  // FDbc goes before FEnv, since the connection belongs to its environment.
  FDbc.reset();
  FEnv.reset();
}

QString TUniConnection::GetInfoText(unsigned short infoType) const {
  if (!FDbc)
    return QString();
  SQLWCHAR buffer[512];
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfoW(FDbc.get(), infoType, buffer, sizeof(buffer), &length)))
    return QString();
  // length counts bytes: with a two-byte SQLWCHAR, 20 bytes are 10 characters, capped at 511 when
  // the driver truncated the text.
  return Odbc::FromW(buffer, std::min<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 511));
}

QString TUniConnection::GetServerVersion() const {
  CheckConnected();
  return GetInfoText(SQL_DBMS_VER);
}

QString TUniConnection::GetDBMSName() const {
  CheckConnected();
  return GetInfoText(SQL_DBMS_NAME);
}

void TUniConnection::ExecSQL(const QString &sql) {
  TUniQuery query(this);
  query.ParamCheck = false;
  query.SetSQL(sql);
  query.Execute();
}

void TUniConnection::BeginRunning(void *stmt) {
  const std::lock_guard<std::mutex> lock(FRunningLock);
  FRunning = stmt;
}

void TUniConnection::EndRunning() {
  const std::lock_guard<std::mutex> lock(FRunningLock);
  FRunning = nullptr;
}

bool TUniConnection::CancelRunning() {
  // The handle cannot be freed while it is being cancelled: its query ends its run
  // under the same lock first.
  const std::lock_guard<std::mutex> lock(FRunningLock);
  if (!FRunning)
    return false;
  return SQL_SUCCEEDED(SQLCancel(static_cast<SQLHSTMT>(FRunning)));
}
