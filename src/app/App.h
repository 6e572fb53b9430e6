#pragma once

#include "app/RunStatus.h"
#include "util/RunMode.h"

#include <QString>
#include <QStringList>

#include <memory>

class TFileLogAppender;

// The generic application: start, run-mode choice, exception handling and system
// information. Exactly one application object exists per process.
class TApp {
public:
  virtual ~TApp();
  TApp(const TApp &) = delete;
  TApp &operator=(const TApp &) = delete;

  // The process's command line; main() hands it over before anything else runs.
  static void SetCommandLine(int argc, char **argv);
  static const QStringList &Arguments(); // without the program itself
  // Overwrites the values of password arguments in the process's own argument
  // memory, so other users cannot read them from the process list while the run
  // lasts; Arguments() keeps them.
  static void HidePasswordArguments();
  static int &Argc();
  static char **Argv();

  virtual bool IsCmdLineMode() const;
  virtual void Initialize() {}
  // The instance; raises "TApp not create." when there is none.
  static TApp *GetInstance();
  // Runs the mode the command line selects; answers the process exit status.
  virtual int Run();
  virtual bool RunCmdLine() { return false; }
  virtual void RunGUI() = 0;
  virtual QString GetSystemInfo() const;

  static bool IsGUIMode();
  void OpenExceptionLog();
  void CloseExceptionLog();
  // The handler of exceptions that escape an event handler.
  void HandleAppException(const QString &message);
  void ShowError(const QString &message) const;

  // The application data folder name for this executable: AppName, except that the
  // program's own executable, whatever the case of its name, uses "DB2Gravelin".
  QString AppFolderName() const;

  bool GUIMode = false;
  std::unique_ptr<TFileLogAppender> ExceptionLogAppender;
  QString AppName;
  // Outcome of a command-line run, set by RunCmdLine.
  TRunStatus CmdLineStatus = rsDone;

  // AppName from an executable path: file name with its first ".exe" (exact case) removed.
  static QString AppNameFromPath(const QString &path);

protected:
  TApp();
  static TApp *FInstance;

private:
  // The engine's question "is this window mode?" is answered here while the
  // object lives.
  std::unique_ptr<TWindowModeQueryScope> FWindowModeQuery;
};

// Database application defaults.
class TDataApp : public TApp {
public:
  void Initialize() override;
};
