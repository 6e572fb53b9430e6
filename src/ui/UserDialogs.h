#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QFont;
class QWidget;

// The answer to a question with a third way out.
enum class TUserChoice { Yes, No, Cancel };

// Every question, message box, file dialog and desktop hand-over of the windows
// goes through here, so tests answer them with a script instead of a person.
class TUserDialogs {
public:
  virtual ~TUserDialogs() = default;
  virtual void ShowMessage(QWidget *parent, const QString &text) = 0;
  virtual void ShowError(QWidget *parent, const QString &title, const QString &text) = 0;
  // A confirmation offering OK and Cancel; true for OK.
  virtual bool Confirm(QWidget *parent, const QString &text) = 0;
  // A question with the buttons Yes and No; true for Yes.
  virtual bool Ask(QWidget *parent, const QString &title, const QString &text) = 0;
  // A question with the buttons yesText, noText and Cancel; Escape and closing the
  // box answer Cancel.
  virtual TUserChoice Choose(QWidget *parent, const QString &title, const QString &text,
                             const QString &yesText, const QString &noText) = 0;
  // A line of text; cancelling answers the proposed text.
  virtual QString GetText(QWidget *parent, const QString &title, const QString &prompt,
                          const QString &proposed) = 0;
  // The font dialog starting on font; true (and font changed) on OK.
  virtual bool GetFont(QWidget *parent, QFont &font) = 0;
  // A file to open or to save; empty when the user cancelled. filter: Qt's form
  // ("Sql file (*.sql);;All (*)"); defaultSuffix is added to a name typed without one.
  virtual QString GetOpenFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix) = 0;
  virtual QString GetSaveFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix) = 0;
  virtual QString GetExistingDirectory(QWidget *parent, const QString &start) = 0;
  // Hands a file or a web page to the desktop's handler; false when none took it.
  virtual bool OpenUrl(const QUrl &url) = 0;
  // Starts a program with these arguments (no shell), detached; false when it could
  // not be started.
  virtual bool StartProgram(const QString &program, const QStringList &arguments) = 0;
};

// The dialogs in use: the real ones unless a test installed its own.
TUserDialogs &UserDialogs();
// Installs dialogs (not owned); nullptr returns to the real ones.
void SetUserDialogs(TUserDialogs *dialogs);
