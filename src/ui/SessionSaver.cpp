/*
 * Decides whether a window holding a task may close, and saves the task through TSessionSaveDlg.
 * CloseQuery asks Yes/No/Cancel and calls SaveSession on Yes, which shows the dialog, writes the
 * file on acceptance and then, when the batch button was used and the file exists, opens the
 * application's batch-file dialog.
 */
#include "ui/SessionSaver.h"

#include "app/Gravelin.h"
#include "tasks/SessionManager.h"
#include "transfer/TaskSession.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/SessionSaveDlg.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"

#include <QFileInfo>

bool TSessionSaver::CloseQuery() {
  // A blank or unmodified task closes without a question.
  if (Session->IsBlank() || !Session->IsModified())
    return true;
  switch (UserDialogs().Choose(FParent, QString(),
                               QStringLiteral("Save changed session now?\n") + Session->GetDisplayName(),
                               QStringLiteral("&Yes"), QStringLiteral("&No"))) {
  case TUserChoice::Yes:
    try {
      SaveSession();
    } catch (const std::exception &e) {
      // The file could not be written: the task stays on view with the reason.
      ShowAppError(e);
      return false;
    }
    // A save dialog that was cancelled saved nothing: the task stays on view.
    return !Session->IsModified();
  case TUserChoice::No:
    return true;
  case TUserChoice::Cancel:
    break;
  }
  return false;
}

void TSessionSaver::ShowSaveDialog() {
  TSessionSaveDlg dialog(FParent);
  dialog.SetSession(*Session);
  if (dialog.Execute())
    Session->SaveToFile(dialog.FileName());
  // MakeBatch is copied even when the dialog was cancelled; SaveSession acts on it only when the
  // file exists.
  MakeBatch = dialog.MakeBatch;
}

bool TSessionSaver::SaveSession() {
  ShowSaveDialog();
  // Saved here means the task's file name is set and that file exists on disk.
  const bool saved = !Session->FileName.isEmpty() && QFileInfo::exists(Session->FileName);
  if (saved && MakeBatch) {
    TGravelin *app = TGravelin::FindInstance();
    // Without a running application or a batch-file creator, the batch step is skipped quietly.
    if (app && app->SessionManager && app->SessionManager->BatchFileCreator)
      ShowBatchFileDialogForSession(*app->SessionManager->BatchFileCreator, Session->FileName, FParent);
  }
  return saved;
}
