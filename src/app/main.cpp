#include "app/CommandLineHelp.h"
#include "app/Gravelin.h"
#include "app/Modules.h"
#include "ui/WindowHooks.h"
#include "util/Exception.h"

#include <csignal>
#include <cstdio>

int main(int argc, char **argv) {
  TApp::SetCommandLine(argc, argv);
  TApp::HidePasswordArguments();
  // A file-size limit then fails the write with EFBIG, reported for its row like a
  // full disk, instead of killing the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  const QString info = CommandLineInfoRequest(TApp::Arguments());
  if (!info.isEmpty()) {
    std::fputs(info.toLocal8Bit().constData(), stdout);
    return 0;
  }

  int status = 1;
  try {
    InitializeModules();
    // Window mode (no arguments) is the widget library's: it makes the window
    // services, the main window and runs the message loop.
    const TGravelin::TGuiRunnerScope windows(WindowModeRunner());
    TDB2Gravelin app;
    app.Start();
    status = app.Run();
  } catch (const EAbort &) {
    status = 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "db2gravelin: %s\n", ExceptionMessage(e).toLocal8Bit().constData());
    status = 1;
  }
  FinalizeModules();
  return status;
}
