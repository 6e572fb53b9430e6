#pragma once

#include "app/Gravelin.h"
#include "db/DBLogon.h"
#include "db/SSHConnection.h"
#include "log/ErrorPresenter.h"
#include "tablecreate/CreateTableDialog.h"

// The engine's ways into the windows, installed for the life of the object: the
// logon object's dialog, the question about unknown SSH server keys, the
// create-table dialog and the error box. Window mode holds one while it runs;
// command-line runs have none (unknown keys are refused, errors go to standard
// error).
class TWindowHooks {
public:
  TWindowHooks();

private:
  TDBLogon::TFormRunnerScope FLogonForm;
  TSSHConnection::TDefaultHostKeyHandlerScope FHostKeys;
  TCreateTableDialogFactoryScope FCreateTable;
  TErrorPresenterScope FErrors;
};

// Names the program to the desktop: its name, desktop entry and icon. No display
// name is set, because the platform would add it to every window title, and the
// main window's title begins with the program's name already.
void NameApplication();

// Window mode: the user-interface application, the engine's hooks, the window
// services and the main window, until the main window closes.
TGravelin::TGuiRunner WindowModeRunner();
