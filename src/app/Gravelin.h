#pragma once

#include "app/App.h"
#include "transfer/TransferHost.h"

#include <functional>
#include <memory>
#include <vector>

class TDBObjectFactory;
class TLobObjectFactory;
class TSessionManager;
class TLogonBatchFileCreator;
class TCmdLineProcessor;

// The LOB editor application: owns the long-lived collaborators and runs either
// the command-line processor or the main window.
class TGravelin : public TDataApp, public TTransferHost {
public:
  ~TGravelin() override;

  TDBObjectFactory *CurrentDBObjectFactory() const override { return DBObjectFactory.get(); }
  const TLobObjectFactory *CurrentLobObjectFactory() const override { return LobObjectFactory.get(); }

  int Run() override;
  bool RunCmdLine() override;
  void RunGUI() override;
  QString GetSystemInfo() const override;

  virtual std::unique_ptr<TDBObjectFactory> CreateDBObjectFactory();
  // Replaces the database object factory by one for kind (when it is another) and
  // answers it; the batch-file creator follows to its logon option. The replaced
  // factory is kept until the logon that asked for the switch has ended, since the
  // logon dialog runs inside that factory's logon object.
  TDBObjectFactory *UseDBKind(const QString &kind);
  virtual std::unique_ptr<TLobObjectFactory> CreateLobObjectFactory() = 0;
  virtual std::unique_ptr<TCmdLineProcessor> CreateCmdLineProcessor();
  // Closes the connection, shows the logon dialog, answers whether it is open after.
  virtual bool Logon();

  // The application object; raises "TGravelin not create." when there is none.
  static TGravelin *Instance();
  // The application object, or none (library code run by tests without one).
  static TGravelin *FindInstance();

  // Window mode is supplied by the widget library at start-up: it creates the
  // user-interface application and the main window and runs the message loop.
  using TGuiRunner = std::function<void(TGravelin &app)>;
  // Installs runner for the life of the object.
  class TGuiRunnerScope : public THookScope<TGuiRunner> {
  public:
    explicit TGuiRunnerScope(TGuiRunner runner);
  };

  std::unique_ptr<TDBObjectFactory> DBObjectFactory;
  std::unique_ptr<TLobObjectFactory> LobObjectFactory;
  std::unique_ptr<TSessionManager> SessionManager;
  std::unique_ptr<TLogonBatchFileCreator> BatchFileCreator;

protected:
  TGravelin();
  std::vector<std::unique_ptr<TDBObjectFactory>> FRetiredFactories;
  // Builds the collaborators; a failure is shown and ends start-up with EAbort.
  void CreateCollaborators();

private:
  // The transfer engine reaches this object for as long as it lives.
  std::unique_ptr<TTransferHost::TScope> FTransferHost;
};

// The DB2 flavour: the entry object. The program makes it on main's stack and
// calls Start; library code and tools that run without main get it from
// GetInstance, which makes it on first request and keeps it to the end.
class TDB2Gravelin : public TGravelin {
public:
  TDB2Gravelin() = default;
  static TGravelin *GetInstance();
  // Builds the collaborators (factories, session manager); raises EAbort after
  // showing why when it cannot.
  void Start() { CreateCollaborators(); }
  std::unique_ptr<TLobObjectFactory> CreateLobObjectFactory() override;
};
