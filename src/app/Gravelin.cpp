/*
 * Owns the application's long-lived collaborators and runs either a command-line run or window
 * mode. The constructor registers the single instance and the transfer host. CreateCollaborators
 * must run before Run, because RunCmdLine, UseDBKind and Logon dereference DBObjectFactory and
 * BatchFileCreator. UseDBKind parks a replaced factory in FRetiredFactories until Logon clears it.
 * The window runner is a process-wide hook that TGuiRunnerScope installs and RunGUI calls.
 */
#include "app/Gravelin.h"

#include "app/CmdLineProcessor.h"
#include "app/CoreApplication.h"
#include "dataaccess/Connection.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "log/ErrorPresenter.h"
#include "log/Logger.h"
#include "tasks/LogonBatchFileCreator.h"
#include "tasks/SessionManager.h"
#include "tasks/SessionObjectFactory.h"
#include "transfer/LobObjectFactory.h"
#include "util/Exception.h"
#include "util/PrivateTempFolder.h"
#include "util/TextCodec.h"

namespace {
// A function-local static, so the hook exists before any scope installs it; it is empty while no
// TGuiRunnerScope is alive, which RunGUI checks.
TGravelin::TGuiRunner &GuiRunner() {
  static TGravelin::TGuiRunner runner;
  return runner;
}
} // namespace

TGravelin::TGuiRunnerScope::TGuiRunnerScope(TGuiRunner runner) : THookScope(GuiRunner(), std::move(runner)) {}

TGravelin::TGravelin() {
  // A second application object aborts silently, and FInstance keeps pointing at the first.
  if (FInstance)
    throw EAbort();
  FInstance = this;
  FTransferHost = std::make_unique<TTransferHost::TScope>(this);
}

// FInstance is cleared only when it still refers to this object, and the transfer-host scope is
// released after everything else.
TGravelin::~TGravelin() {
  DBObjectFactory.reset();
  FRetiredFactories.clear();
  LobObjectFactory.reset();
  BatchFileCreator.reset();
  SessionManager.reset();
  if (FInstance == this)
    FInstance = nullptr;
  FTransferHost.reset();
}

void TGravelin::CreateCollaborators() {
  try {
    DBObjectFactory = CreateDBObjectFactory();
    LobObjectFactory = CreateLobObjectFactory();
    BatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
    BatchFileCreator->SessionParamKey = QStringLiteral("task");
    // Source and target share the current factory's one logon option; UseDBKind repoints both when
    // the kind changes.
    BatchFileCreator->SourceLogonOption = DBObjectFactory->GetDBLogon()->GetDBLogonOption();
    BatchFileCreator->TargetLogonOption = DBObjectFactory->GetDBLogon()->GetDBLogonOption();
    SessionManager = std::make_unique<TSessionManager>(BatchFileCreator.get());
  } catch (const EAbort &) {
    throw;
  } catch (const std::exception &e) {
    ShowErrorMessage(ExceptionMessage(e));
    throw EAbort();
  }
}

TGravelin *TGravelin::Instance() {
  auto *app = dynamic_cast<TGravelin *>(FInstance);
  if (!app)
    throw EGravelin(QStringLiteral("TGravelin not create."));
  return app;
}

TGravelin *TGravelin::FindInstance() { return dynamic_cast<TGravelin *>(FInstance); }

// The object is its owner's to free (main's stack in the program).
int TGravelin::Run() { return TApp::Run(); }

bool TGravelin::RunCmdLine() {
  // Lets the message loop run between records and catches what escapes a handler;
  // never needs a display.
  TCoreApp coreApp(Argc(), Argv());
  std::unique_ptr<TCmdLineProcessor> processor = CreateCmdLineProcessor();
  // Only the LOB processor gets the factory and a kind selector; switching goes through UseDBKind
  // so the batch-file creator follows.
  if (auto *lob = dynamic_cast<TLobCmdLineProcessor *>(processor.get())) {
    lob->UseDBObjectFactory(DBObjectFactory.get());
    lob->SetDBKindSelector([this](const QString &kind) { return UseDBKind(kind); });
  }
  auto factory = std::make_unique<TGravelinSessionObjectFactory>();
  processor->UseSessionObjectFactory(factory.get());
  const bool result = processor->Execute();
  // Status is copied before the processor is freed, and the processor is freed before the session
  // object factory it was handed.
  CmdLineStatus = processor->Status;
  processor.reset();
  factory.reset();
  return result;
}

void TGravelin::RunGUI() {
  if (!GuiRunner())
    throw EGravelin(QStringLiteral("This build has no window mode."));
  // Values spooled by windows of earlier runs that were killed are removed; a
  // failure here is no reason not to start.
  try {
    const int removed = RemoveAbandonedSpoolFolders();
    if (removed > 0)
      TLog::Global()->Debug(QStringLiteral("Removed %1 abandoned spool folders").arg(removed));
  } catch (const std::exception &e) {
    TLog::Global()->Error(ExceptionMessage(e));
  }
  GuiRunner()(*this);
}

QString TGravelin::GetSystemInfo() const {
  QString info = TApp::GetSystemInfo();
  // The server version is added only while connected, so system info still works before a logon.
  if (DBObjectFactory && DBObjectFactory->GetConnection()->Connected())
    info += QLatin1String(sLineBreak) + QStringLiteral("DB Version: ") +
            DBObjectFactory->GetConnection()->GetServerVersion();
  return info;
}

std::unique_ptr<TDBObjectFactory> TGravelin::CreateDBObjectFactory() {
  return std::make_unique<TDBObjectFactory>(QStringLiteral("DB2"));
}

TDBObjectFactory *TGravelin::UseDBKind(const QString &kind) {
  // The kinds are compared case-insensitively, so "db2" keeps the current "DB2" factory and its
  // logon.
  if (DBObjectFactory && DBObjectFactory->GetDBType().compare(kind, Qt::CaseInsensitive) == 0)
    return DBObjectFactory.get();
  if (DBObjectFactory) {
    DBObjectFactory->GetDBLogon()->Logoff();
    FRetiredFactories.push_back(std::move(DBObjectFactory));
  }
  DBObjectFactory = std::make_unique<TDBObjectFactory>(kind);
  TDBLogonOption *option = DBObjectFactory->GetDBLogon()->GetDBLogonOption();
  BatchFileCreator->SourceLogonOption = option;
  BatchFileCreator->TargetLogonOption = option;
  return DBObjectFactory.get();
}

std::unique_ptr<TCmdLineProcessor> TGravelin::CreateCmdLineProcessor() {
  return std::make_unique<TLobCmdLineProcessor>();
}

bool TGravelin::Logon() {
  // Factories retired by an earlier switch are freed here, where no dialog can still be running
  // inside them.
  FRetiredFactories.clear();
  DBObjectFactory->GetConnection()->Close();
  DBObjectFactory->GetDBLogon()->LogonByForm();
  // The dialog may have switched to another kind's factory.
  FRetiredFactories.clear();
  return DBObjectFactory->GetDBLogon()->IsConnected();
}

TGravelin *TDB2Gravelin::GetInstance() {
  if (!FInstance) {
    // On first request the object is made on the heap; if building fails it is deleted, and its
    // destructor clears FInstance again.
    auto *app = new TDB2Gravelin();
    try {
      app->CreateCollaborators();
    } catch (...) {
      delete app;
      throw;
    }
  }
  return Instance();
}

std::unique_ptr<TLobObjectFactory> TDB2Gravelin::CreateLobObjectFactory() {
  return std::make_unique<TLobObjectFactory>();
}
