#include "ui/SessionSaver.h"

#include "app/Gravelin.h"
#include "tasks/SessionManager.h"
#include "transfer/TaskSession.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/SessionSaveDlg.h"
#include "uikit/UserDialogs.h"

#include <QFileInfo>

bool TSessionSaver::NeedsSave() {
  if (Session->IsBlank() || !Session->IsModified())
    return false;
  return UserDialogs().Confirm(FParent,
                               QStringLiteral("Save changed session now?\n") + Session->GetDisplayName());
}

void TSessionSaver::ShowSaveDialog() {
  TSessionSaveDlg dialog(FParent);
  dialog.SetSession(*Session);
  if (dialog.Execute())
    Session->SaveToFile(dialog.FileName());
  MakeBatch = dialog.MakeBatch;
}

bool TSessionSaver::SaveSession() {
  ShowSaveDialog();
  const bool saved = !Session->FileName.isEmpty() && QFileInfo::exists(Session->FileName);
  if (saved && MakeBatch) {
    TGravelin *app = TGravelin::FindInstance();
    if (app && app->SessionManager && app->SessionManager->BatchFileCreator)
      ShowBatchFileDialogForSession(*app->SessionManager->BatchFileCreator, Session->FileName, FParent);
  }
  return saved;
}
