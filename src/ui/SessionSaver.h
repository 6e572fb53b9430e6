#pragma once

class QWidget;
class TTaskSession;

// Asks whether a changed task is to be saved and saves it through the save
// dialog, going on to the batch-file dialog when the user asks for one. The
// batch-file creator is the application's (its session manager's).
class TSessionSaver {
public:
  TSessionSaver(TTaskSession *session, QWidget *parent) : Session(session), FParent(parent) {}

  // True when the task is not blank, differs from its file and the user wants it saved.
  bool NeedsSave();
  // Shows the save dialog and saves the task when it is accepted; answers whether
  // the task's file exists afterwards.
  bool SaveSession();

  static bool NeedsSave(TTaskSession &session, QWidget *parent) {
    return TSessionSaver(&session, parent).NeedsSave();
  }
  static bool SaveSession(TTaskSession &session, QWidget *parent) {
    return TSessionSaver(&session, parent).SaveSession();
  }

  TTaskSession *Session; // not owned
  bool MakeBatch = false;

private:
  void ShowSaveDialog();
  QWidget *FParent;
};
