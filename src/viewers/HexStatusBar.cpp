/*
 * Keeps a one-line label in step with a THexViewer. The constructor connects UpdateText to the
 * viewer's cursor and size signals and fills the label once. SetContentNote stores a note that
 * every later refresh appends.
 */
#include "viewers/HexStatusBar.h"

#include "viewers/HexViewer.h"

#include <QLocale>

THexStatusBar::THexStatusBar(THexViewer *viewer, QWidget *parent) : QLabel(parent), FViewer(viewer) {
  setObjectName(QStringLiteral("lblHexStatus"));
  setContentsMargins(6, 2, 6, 2);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(viewer, &THexViewer::CursorMoved, this, &THexStatusBar::UpdateText);
  connect(viewer, &THexViewer::SizeChanged, this, &THexStatusBar::UpdateText);
  UpdateText();
}

void THexStatusBar::UpdateText() {
  if (!FViewer->HasSource()) {
    clear();
    return;
  }
  const QLocale locale;
  const qint64 size = FViewer->DataSize();
  QStringList parts;
  // Empty data shows only the size and the note, because there is no byte for the cursor to stand
  // on.
  if (size > 0) {
    const qint64 offset = FViewer->CursorOffset();
    parts << QStringLiteral("Offset: 0x%1 (%2)")
                 .arg(FViewer->Reader().OffsetText(offset), locale.toString(offset));
    if (FViewer->SelectionLength() > 0)
      parts << QStringLiteral("Selection: %1 bytes").arg(locale.toString(FViewer->SelectionLength()));
  }
  parts << QStringLiteral("Size: %1 bytes").arg(locale.toString(size));
  if (!FContentNote.isEmpty())
    parts << FContentNote;
  // Parts are joined by four blanks; the selection part appears only while a selection of at least
  // one byte exists.
  setText(parts.join(QStringLiteral("    ")));
}

void THexStatusBar::SetContentNote(const QString &note) {
  FContentNote = note;
  UpdateText();
}
