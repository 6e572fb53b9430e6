/*
 * A word-wrapped label drawn in the tooltip colours; it starts hidden, and ShowNotice shows it
 * only while its text is not empty.
 */
#include "viewers/ViewNotice.h"

TViewNotice::TViewNotice(QWidget *parent) : QLabel(parent) {
  setObjectName(QStringLiteral("lblNotice"));
  setWordWrap(true);
  setContentsMargins(8, 4, 8, 4);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);
  setForegroundRole(QPalette::ToolTipText);
  setVisible(false);
}

void TViewNotice::ShowNotice(const QString &text) {
  setText(text);
  setVisible(!text.isEmpty());
}
