/*
 * Supplies the program's dialogs: UserDialogs() answers the set installed through
 * TUserDialogsScope when there is one, else a built-in set over Qt's message, input, font and file
 * dialogs, desktop services and QProcess. The installed pointer lives in a function-local static
 * that TUserDialogsScope hands to THookScope together with its replacement.
 */
#include "uikit/UserDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {
// Title for boxes that get no title or an empty one.
const QString kTitle = QStringLiteral("DB2Gravelin");

QString FileDialog(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                   QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setAcceptMode(mode);
  // Opening accepts only a file that exists; saving accepts any name, new or not.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
  // Cancel, or an accept with no file, answers an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().constFirst();
}

class TWidgetUserDialogs : public TUserDialogs {
public:
  void ShowMessage(QWidget *parent, const QString &text) override {
    QMessageBox::information(parent, kTitle, text);
  }
  void ShowError(QWidget *parent, const QString &title, const QString &text) override {
    QMessageBox::critical(parent, title.isEmpty() ? kTitle : title, text);
  }
  bool Confirm(QWidget *parent, const QString &text) override {
    // Cancel is the default, so Enter alone answers false.
    return QMessageBox::question(parent, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
  }
  bool Ask(QWidget *parent, const QString &title, const QString &text, bool yesByDefault) override {
    return QMessageBox::question(parent, title.isEmpty() ? kTitle : title, text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 yesByDefault ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
  }
  TUserChoice Choose(QWidget *parent, const QString &title, const QString &text, const QString &yesCaption,
                     const QString &noCaption) override {
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? kTitle : title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    if (!yesCaption.isEmpty())
      box.button(QMessageBox::Yes)->setText(yesCaption);
    if (!noCaption.isEmpty())
      box.button(QMessageBox::No)->setText(noCaption);
    // Yes is the default and Escape means Cancel; any other result, such as closing the box, also
    // counts as Cancel.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
      return TUserChoice::Yes;
    case QMessageBox::No:
      return TUserChoice::No;
    default:
      return TUserChoice::Cancel;
    }
  }
  QString GetText(QWidget *parent, const QString &title, const QString &prompt,
                  const QString &proposed) override {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, proposed, &ok);
    // Cancelling gives back proposed rather than an empty string, so a cancel looks like accepting
    // the proposal unchanged.
    return ok ? text : proposed;
  }
  bool GetFont(QWidget *parent, QFont &font) override {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
      font = chosen;
    return ok;
  }
  QString GetOpenFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix) override {
    return FileDialog(parent, filter, defaultSuffix, QFileDialog::AcceptOpen);
  }
  QString GetSaveFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix) override {
    return FileDialog(parent, filter, defaultSuffix, QFileDialog::AcceptSave);
  }
  QString GetExistingDirectory(QWidget *parent, const QString &start) override {
    return QFileDialog::getExistingDirectory(parent, QString(), start);
  }
  bool OpenUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
  bool StartProgram(const QString &program, const QStringList &arguments) override {
    // The program runs detached from this process; false when it cannot start.
    return QProcess::startDetached(program, arguments);
  }
};

TUserDialogs *&Installed() {
  // Null until a scope installs dialogs; a reference is returned so the scope can change it.
  static TUserDialogs *dialogs = nullptr;
  return dialogs;
}
} // namespace

TUserDialogs &UserDialogs() {
  // The built-in dialogs are made once, on first use, and used whenever none are installed.
  static TWidgetUserDialogs real;
  return Installed() ? *Installed() : real;
}

TUserDialogsScope::TUserDialogsScope(TUserDialogs *dialogs) : THookScope(Installed(), dialogs) {}
