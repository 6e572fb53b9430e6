#pragma once

class QWidget;
class TTaskSession;

// Asks whether a changed task is to be saved and saves it through the save
// dialog, going on to the batch-file dialog when the user asks for one. The
// batch-file creator is the application's (its session manager's).
class TSessionSaver {
public:
  TSessionSaver(TTaskSession *session, QWidget *parent) : Session(session), FParent(parent) {}

  // Whether the window holding the task may close. A blank task or one that equals
  // its file closes at once; otherwise "Save changed session now?" is asked: Yes
  // shows the save dialog and answers whether the task got saved, No answers true
  // and Cancel false, so that nothing typed is lost unasked.
  bool CloseQuery();
  // Shows the save dialog and saves the task when it is accepted; answers whether
  // the task's file exists afterwards.
  bool SaveSession();

  static bool CloseQuery(TTaskSession &session, QWidget *parent) {
    return TSessionSaver(&session, parent).CloseQuery();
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
