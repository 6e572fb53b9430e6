/*
 * Widget-based answers to the TUserDialogs questions, with a replacement that can be installed.
 * UserDialogs() returns whatever SetUserDialogs installed; otherwise it returns a single static
 * TWidgetUserDialogs. Every box that takes a title falls back to kTitle when the title given is
 * empty.
 */
#include "ui/UserDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {
const QString kTitle = QStringLiteral("DB2Gravelin");

// Opening asks for an existing file, while saving accepts any name. An empty string means the
// dialog was cancelled or nothing was selected, and only the first selected file is answered.
QString FileDialog(QWidget *parent, const QString &filter, const QString &defaultSuffix,
                   QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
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
  // Cancel is the default button, so pressing Enter without choosing declines.
  bool Confirm(QWidget *parent, const QString &text) override {
    return QMessageBox::question(parent, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
  }
  // Yes is the default button here, unlike in Confirm.
  bool Ask(QWidget *parent, const QString &title, const QString &text) override {
    return QMessageBox::question(parent, title.isEmpty() ? kTitle : title, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
  }
  TUserChoice Choose(QWidget *parent, const QString &title, const QString &text, const QString &yesText,
                     const QString &noText) override {
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? kTitle : title, text, QMessageBox::NoButton,
                    parent);
    QPushButton *yes = box.addButton(yesText, QMessageBox::YesRole);
    QPushButton *no = box.addButton(noText, QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Escape and closing the box both click the escape button, so any answer other than yes or no
    // falls through to Cancel.
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
      return TUserChoice::Yes;
    if (box.clickedButton() == no)
      return TUserChoice::No;
    return TUserChoice::Cancel;
  }
  QString GetText(QWidget *parent, const QString &title, const QString &prompt,
                  const QString &proposed) override {
    bool ok = false;
    // On cancel, ok is false and the proposed text is answered unchanged. A cancelled prompt
    // therefore cannot be told apart from accepting the proposal.
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, proposed, &ok);
    return ok ? text : proposed;
  }
  bool GetFont(QWidget *parent, QFont &font) override {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    // font is left untouched when the user cancels.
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
    // An empty string when the user cancels.
    return QFileDialog::getExistingDirectory(parent, QString(), start);
  }
  bool OpenUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
  bool StartProgram(const QString &program, const QStringList &arguments) override {
    // Runs the program directly, without a shell, and does not wait for it.
    return QProcess::startDetached(program, arguments);
  }
};

// A function-local static, so the slot exists on first use whatever the order of static
// initialization.
TUserDialogs *&Installed() {
  static TUserDialogs *dialogs = nullptr;
  return dialogs;
}
} // namespace

TUserDialogs &UserDialogs() {
  // Built on the first call, even when a replacement is installed; SetUserDialogs(nullptr) falls
  // back to it.
  static TWidgetUserDialogs real;
  return Installed() ? *Installed() : real;
}

void SetUserDialogs(TUserDialogs *dialogs) { Installed() = dialogs; }
