/*
 * Builds the Execute SQL dialog and drives it. ShowSqlFor asks the table creator for a table's
 * SQL, puts it in the editor and runs the dialog modally. Execute hands the edited text back to
 * the creator, so the creator must be set before either is called. Only a successful run or Cancel
 * closes the window.
 */
#include "ui/TableCreateExecuteForm.h"

#include "db/TableInfo.h"
#include "tablecreate/TableCreator.h"
#include "uikit/ScintillaHeaders.h"
#include "uikit/SqlEditor.h"
#include "uikit/UIUtil.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TTableCreateExecuteForm::TTableCreateExecuteForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TableCreateExecuteForm"));
  setWindowTitle(QStringLiteral("Execute SQL"));
  FSql = CreateSqlEditor(this, QStringLiteral("edtSql"), false);
  auto *execute = new QPushButton(QStringLiteral("Execute"), this);
  execute->setObjectName(QStringLiteral("btnExecute"));
  execute->setDefault(true);
  execute->setAutoDefault(true);
  connect(execute, &QPushButton::clicked, this, &TTableCreateExecuteForm::Execute);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(cancel, &QPushButton::clicked, this, &TTableCreateExecuteForm::Cancel);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(execute);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FSql, 1);
  layout->addLayout(buttons);
  // The size is measured in widths of M, 68 by 38; with a 10-pixel M the window is 680 by 380
  // pixels.
  const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
  resize(em * 68, em * 38);
  setTabOrder(FSql, execute);
  setTabOrder(execute, cancel);
}

void TTableCreateExecuteForm::ShowSqlFor(TTableInfo &info) {
  FTableCreator->GenerateSql(&info);
  FSql->setText(FTableCreator->GetSql());
  FSql->setFocus();
  exec();
}

void TTableCreateExecuteForm::Execute() {
  bool created = false;
  try {
    // The editor's whole text is passed, not a selection.
    created = FTableCreator->Execute(FSql->text());
  } catch (const std::exception &e) {
    ShowAppError(e);
    // Returning here skips both the status change and the close.
    return;
  }
  if (created) {
    FStatus = QStringLiteral("created");
    accept();
  } else {
    // A false answer is recorded as failed while the dialog stays up; a later success or Cancel
    // overwrites it.
    FStatus = QStringLiteral("failed");
  }
}

void TTableCreateExecuteForm::Cancel() {
  FStatus = QStringLiteral("canceled");
  reject();
}
