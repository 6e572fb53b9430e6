/*
 * Shows a file or folder name that the user picks with a dialog and cannot type. The button runs
 * Choose, which opens a folder or file dialog according to the kind fixed at construction. A
 * non-empty choice goes through SetText, which is also the only place that emits TextChanged.
 */
#include "viewers/PathBox.h"

#include "uikit/Icons.h"
#include "uikit/UserDialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TPathBox::TPathBox(TKind kind, QWidget *parent)
    : QWidget(parent), FKind(kind), FFilter(QStringLiteral("All (*)")) {
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("edtPath"));
  FEdit->setReadOnly(true);
  FEdit->setClearButtonEnabled(false);
  FButton = new QToolButton(this);
  FButton->setObjectName(QStringLiteral("btnChoose"));
  FButton->setIcon(kind == pkFolder
                       ? ThemeIcon(QStringLiteral("folder-open"), QStringLiteral("file-load"))
                       : ThemeIcon(QStringLiteral("document-open"), QStringLiteral("file-load")));
  FButton->setToolTip(kind == pkFolder ? QStringLiteral("Choose a folder") : QStringLiteral("Choose a file"));
  connect(FButton, &QToolButton::clicked, this, &TPathBox::Choose);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(FEdit, 1);
  layout->addWidget(FButton);
  // Focus given to the widget passes to the line edit.
  setFocusProxy(FEdit);
}

QString TPathBox::Text() const { return FEdit->text(); }

void TPathBox::SetText(const QString &text) {
  // Setting the same text again returns here, so TextChanged is emitted only for a real change.
  if (text == FEdit->text())
    return;
  FEdit->setText(text);
  // Putting the cursor at 0 shows the start of a long path rather than its end, and the tooltip
  // holds the full path.
  FEdit->setCursorPosition(0);
  FEdit->setToolTip(text);
  Q_EMIT TextChanged(text);
}

void TPathBox::Choose() {
  // The folder dialog starts at the current text. The file dialog gets the filter and an empty
  // start.
  const QString chosen = FKind == pkFolder ? UserDialogs().GetExistingDirectory(this, Text())
                                           : UserDialogs().GetOpenFileName(this, FFilter, QString());
  // An empty result, as from a cancelled dialog, leaves the current text and emits nothing.
  if (!chosen.isEmpty())
    SetText(chosen);
}
