/*
 * Holds the application object's process-wide state and its start-up path. SetCommandLine stores
 * argc/argv and their decoded arguments, and the constructor reads argv[0] for the application
 * name. Run then chooses between command-line mode, which returns a status, and GUI mode, which is
 * bracketed by opening and closing the error-level exception log.
 */
#include "app/App.h"

#include "app/CommandLineHelp.h"

#include "log/ErrorPresenter.h"
#include "log/ExceptionStat.h"
#include "log/Logger.h"
#include "util/Exception.h"
#include "util/Folders.h"
#include "util/ProgressInterval.h"
#include "util/RunMode.h"
#include "util/SysInfo.h"
#include "util/TextCodec.h"

#include <QFileInfo>

#include <cstdio>
#include <cstring>

TApp *TApp::FInstance = nullptr;

namespace {
// Keeps argv as given, plus the arguments from argv[1] on decoded from the local 8-bit encoding;
// the program name is left out of the list.
struct TCommandLine {
  int argc = 0;
  char **argv = nullptr;
  QStringList arguments;
};
TCommandLine &CommandLine() {
  static TCommandLine commandLine;
  return commandLine;
}
} // namespace

// Must run before TApp is constructed, since the constructor takes the application name from
// argv[0] and falls back to "DB2Gravelin" when argv is missing.
void TApp::SetCommandLine(int argc, char **argv) {
  TCommandLine &c = CommandLine();
  c.argc = argc;
  c.argv = argv;
  c.arguments.clear();
  for (int i = 1; i < argc; ++i)
    c.arguments.append(QString::fromLocal8Bit(argv[i]));
}

namespace {
// Arguments whose values are secrets: the passwords and the SSH key's passphrase.
bool IsSecretName(const QByteArray &name) {
  const QByteArray lower = name.toLower();
  return lower.contains("password") || lower.contains("passphrase");
}
} // namespace

// Overwrites secret values in the argv memory itself with '*' of equal length, e.g.
// "--db2-password=abc" becomes "--db2-password=***". Strings already decoded into Arguments() are
// separate copies and are not changed.
void TApp::HidePasswordArguments() {
  TCommandLine &c = CommandLine();
  for (int i = 1; i < c.argc; ++i) {
    char *arg = c.argv[i];
    char *eq = std::strchr(arg, '=');
    if (!eq) {
      // "--db2-password SECRET": the value is the next argument.
      if (std::strncmp(arg, "--", 2) == 0 && IsSecretName(QByteArray(arg)) && i + 1 < c.argc) {
        ++i;
        std::memset(c.argv[i], '*', std::strlen(c.argv[i]));
      }
      continue;
    }
    if (!IsSecretName(QByteArray(arg, int(eq - arg))))
      continue;
    std::memset(eq + 1, '*', std::strlen(eq + 1));
  }
}

const QStringList &TApp::Arguments() { return CommandLine().arguments; }
int &TApp::Argc() { return CommandLine().argc; }
char **TApp::Argv() { return CommandLine().argv; }

// Removes the first ".exe" found anywhere in the file name, matching case exactly, so "tool.exe"
// gives "tool" while "tool.EXE" stays unchanged.
QString TApp::AppNameFromPath(const QString &path) {
  QString name = QFileInfo(path).fileName();
  const qsizetype pos = name.indexOf(QLatin1String(".exe"));
  if (pos >= 0)
    name.remove(pos, 4);
  return name;
}

TApp::TApp() {
  const char *const *argv = Argv();
  AppName =
      AppNameFromPath(argv && argv[0] ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("DB2Gravelin"));
  // The engine asks through the base layer; the answer follows FInstance.
  FWindowModeQuery = std::make_unique<TWindowModeQueryScope>(&TApp::IsGUIMode);
}

TApp::~TApp() { CloseExceptionLog(); }

// Any argument at all selects command-line mode, unless the arguments only ask for a window.
bool TApp::IsCmdLineMode() const { return !Arguments().isEmpty() && !IsWindowRequest(Arguments()); }

TApp *TApp::GetInstance() {
  if (!FInstance)
    throw EGravelin(QStringLiteral("TApp not create."));
  return FInstance;
}

bool TApp::IsGUIMode() { return FInstance && FInstance->GUIMode; }

// Both paths report errors: command-line failures go to the log and standard error and give
// rsFailed, while GUI mode opens the exception log only around RunGUI.
int TApp::Run() {
  TLog::Global()->Debug(QStringLiteral("Start ") + AppName);
  Initialize();
  if (IsCmdLineMode()) {
    try {
      RunCmdLine();
    } catch (const std::exception &e) {
      // Typically the log file itself cannot be written: standard error is the
      // only place left to say so.
      const QString message = ExceptionMessage(e);
      TLog::Global()->Debug(message);
      std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
      CmdLineStatus = rsFailed;
    }
    return CmdLineStatus;
  }
  GUIMode = true;
  OpenExceptionLog();
  RunGUI();
  CloseExceptionLog();
  return 0;
}

// The comparison ignores case, so "db2gravelin" still gives the folder "DB2Gravelin".
QString TApp::AppFolderName() const {
  if (AppName.compare(QLatin1String("DB2Gravelin"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("DB2Gravelin");
  return AppName;
}

void TApp::OpenExceptionLog() {
  auto appender = std::make_unique<TFileLogAppender>(GetExceptionLogPath(AppFolderName()));
  appender->Level = llError;
  // The appender is registered before its ownership moves into the member; the raw pointer stays
  // valid because the object itself does not move.
  TLog::Global()->AddAppender(appender.get());
  ExceptionLogAppender = std::move(appender);
  TExceptionStat::Start();
}

void TApp::CloseExceptionLog() {
  // Detached before it is destroyed: the SSH tunnel's worker may still log errors.
  TLog::DetachEverywhere(ExceptionLogAppender.get());
  ExceptionLogAppender.reset();
  TExceptionStat::Finish();
}

// If logging throws, the log failure is shown first and the original message second; both are
// shown only in GUI mode.
void TApp::HandleAppException(const QString &message) {
  try {
    TLog::Global()->Error(message);
  } catch (const std::exception &e) {
    // The exception log itself failed (disk full, file removed): say so, but keep
    // the original message in front of the user.
    ShowError(ExceptionMessage(e));
  }
  ShowError(message);
  TExceptionStat::Clear();
}

void TApp::ShowError(const QString &message) const {
  if (GUIMode)
    ShowErrorMessage(message);
}

QString TApp::GetSystemInfo() const {
  return GetOSDescription() + QLatin1String(sLineBreak) + QStringLiteral("System Language: ") +
         GetSystemLanguageName() + QLatin1String(sLineBreak) + QStringLiteral("System Decimal Separator: ") +
         GetDefaultDecimalSeparator();
}

void TDataApp::Initialize() { MaxProgressInterval = 1000; }
