/*
 * A dialog that shows a snapshot of the in-memory debug log in a fixed-width, unwrapped text box.
 * The box stays empty until LoadLog fills it, and each later call replaces the text.
 */
#include "ui/LogViewerForm.h"

#include "log/DebugHelper.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TLogViewerForm::TLogViewerForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LogViewerForm"));
  setWindowTitle(QStringLiteral("Log"));
  FLog = new QPlainTextEdit(this);
  FLog->setObjectName(QStringLiteral("memLog"));
  FLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  FLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FLog);
  resize(760, 480);
}

void TLogViewerForm::LoadLog() {
  FLog->setPlainText(TDebugHelper::GetText());
  // Moving to the end shows the newest lines.
  FLog->moveCursor(QTextCursor::End);
}

QString TLogViewerForm::Text() const { return FLog->toPlainText(); }
