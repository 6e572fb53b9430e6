/*
 * Shows the bytes of an owned TByteSource in three columns under a header row: offset, hexadecimal
 * pairs and characters. THexPageReader FReader reads the lines and formats them. The vertical
 * position is a 64-bit top line that is mapped onto an int scroll bar of at most 2^30 steps.
 * FSyncingScrollBar keeps the viewer's own scroll-bar updates from being read back as user
 * scrolls. A cursor and an anchor define an inclusive selection, driven by keys, mouse and wheel,
 * and CursorMoved and SizeChanged let listeners refresh. Call SetSource to swap the data and
 * SourceResized after it grows or shrinks.
 */
#include "viewers/HexViewer.h"

#include "uikit/UserDialogs.h"
#include "util/ByteSource.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
// Scroll bars count in int; a value with more lines scrolls in steps of several.
constexpr qint64 kMaxScrollRange = qint64(1) << 30;
constexpr int kBytes = THexPageReader::BytesPerLine;

// Uses Courier New at 10 points when that family is installed, else the system fixed-width font at
// the same size.
QFont ViewerFont() {
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  if (!QFontDatabase::families().contains(font.family())) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
  }
  return font;
}
} // namespace

THexViewer::THexViewer(QWidget *parent) : QAbstractScrollArea(parent) {
  setFont(ViewerFont());
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);

  // Only the go-to action is added to the widget, so only Ctrl+G works as a shortcut; the copy and
  // select actions appear only in the context menu, and keyPressEvent handles their standard keys.
  FCopyHex = new QAction(QStringLiteral("Copy as &Hex"), this);
  FCopyHex->setObjectName(QStringLiteral("actCopyHex"));
  connect(FCopyHex, &QAction::triggered, this, &THexViewer::copyAsHex);
  FCopyText = new QAction(QStringLiteral("Copy as &Text"), this);
  FCopyText->setObjectName(QStringLiteral("actCopyText"));
  connect(FCopyText, &QAction::triggered, this, &THexViewer::copyAsText);
  FSelectAll = new QAction(QStringLiteral("Select &All"), this);
  FSelectAll->setObjectName(QStringLiteral("actHexSelectAll"));
  connect(FSelectAll, &QAction::triggered, this, &THexViewer::selectAll);
  FGoTo = new QAction(QStringLiteral("&Go to Offset..."), this);
  FGoTo->setObjectName(QStringLiteral("actGoToOffset"));
  FGoTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  FGoTo->setShortcutContext(Qt::WidgetShortcut);
  connect(FGoTo, &QAction::triggered, this, &THexViewer::AskGoToOffset);
  addAction(FGoTo);

  // Must run after the font is set, because every column position and the scroll ranges come from
  // the character width and line height.
  UpdateMetrics();
}

THexViewer::~THexViewer() = default;

// The viewer owns the source; the reader gets a raw pointer to it, which becomes null once
// CloseSource passes nullptr.
void THexViewer::SetSource(std::unique_ptr<TByteSource> source) {
  FSource = std::move(source);
  FReader.SetSource(FSource.get());
  FTopLine = 0;
  FCursor = 0;
  FAnchor = 0;
  FHasSelection = false;
  FWheelRemainder = 0;
  UpdateScrollBars();
  viewport()->update();
  // Emitted even when the cursor stays at 0, so listeners redraw for the new data.
  Q_EMIT CursorMoved(FCursor);
}

void THexViewer::CloseSource() { SetSource(nullptr); }

void THexViewer::SourceResized() {
  const qint64 size = FReader.Size();
  UpdateScrollBars();
  // Scroll bars are updated first so MaxTopLine already reflects the new size before the clamp.
  FTopLine = std::clamp<qint64>(FTopLine, 0, MaxTopLine());
  // A cursor past the new end moves to the last byte; when the data becomes empty the cursor stays
  // where it was.
  if (FCursor >= size && size > 0)
    SetCursorOffset(size - 1);
  viewport()->update();
  Q_EMIT SizeChanged();
}

// ---------------------------------------------------------------- layout

void THexViewer::UpdateMetrics() {
  const QFontMetrics metrics(font());
  FCharWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
  // One pixel more than the font's line spacing separates the rows; the header is four pixels
  // taller than a row.
  FLineHeight = std::max(1, metrics.lineSpacing() + 1);
  FAscent = metrics.ascent();
  FHeaderHeight = FLineHeight + 4;
  UpdateScrollBars();
  viewport()->update();
}

// Room for the offset digits plus one blank on each side.
int THexViewer::OffsetWidth() const { return FCharWidth * (FReader.OffsetDigits() + 2); }

// Each pair takes two characters and a blank, and pairs from the second half on shift one more
// character to form the middle gap. With an 8-pixel character and an 80-pixel offset column, index
// 0 starts at 88 and index 1 at 112.
int THexViewer::HexX(int index) const {
  return OffsetWidth() + FCharWidth * (1 + 3 * index + (index >= kBytes / 2 ? 1 : 0));
}

// The text column starts four characters after the last pair starts: its two digits and a
// two-character gap.
int THexViewer::TextX(int index) const { return HexX(kBytes - 1) + FCharWidth * (4 + index); }

int THexViewer::ContentWidth() const { return TextX(kBytes) + FCharWidth; }

// Counts whole rows below the header, at least 1; painting reads one extra line to fill a partial
// bottom row.
int THexViewer::VisibleLines() const {
  return std::max(1, (viewport()->height() - FHeaderHeight) / FLineHeight);
}

qint64 THexViewer::MaxTopLine() const { return std::max<qint64>(0, FReader.LineCount() - VisibleLines()); }

int THexViewer::ScrollValueOf(qint64 line) const {
  const qint64 max = MaxTopLine();
  if (max <= 0)
    return 0;
  if (max == FScrollRange)
    return int(line);
  return int(static_cast<__int128>(line) * FScrollRange / max);
}

qint64 THexViewer::LineOfScrollValue(int value) const {
  const qint64 max = MaxTopLine();
  if (FScrollRange <= 0)
    return 0;
  if (max == FScrollRange)
    return value;
  return qint64(static_cast<__int128>(value) * max / FScrollRange);
}

void THexViewer::UpdateScrollBars() {
  const qint64 max = MaxTopLine();
  FScrollRange = int(std::min(max, kMaxScrollRange));
  FTopLine = std::clamp<qint64>(FTopLine, 0, max);
  const int page = VisibleLines();
  {
    // setRange and setValue can call scrollContentsBy, which would otherwise overwrite FTopLine
    // with a line rounded to a scroll step.
    FSyncingScrollBar = true;
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, FScrollRange);
    // The page step is scaled like the range, so one page click still moves about one screenful of
    // lines.
    bar->setPageStep(max == FScrollRange ? page : std::max(1, int(qint64(page) * FScrollRange / max)));
    bar->setSingleStep(1);
    bar->setValue(ScrollValueOf(FTopLine));
    FSyncingScrollBar = false;
  }
  QScrollBar *across = horizontalScrollBar();
  // Horizontal scrolling is in pixels, over however much of the content width the viewport cannot
  // show.
  across->setRange(0, std::max(0, ContentWidth() - viewport()->width()));
  across->setPageStep(viewport()->width());
  across->setSingleStep(FCharWidth);
}

// Clamps to the scrollable lines and does nothing when the line is unchanged, so repeated requests
// at the ends cost no repaint.
void THexViewer::SetTopLine(qint64 line) {
  line = std::clamp<qint64>(line, 0, MaxTopLine());
  if (line == FTopLine)
    return;
  FTopLine = line;
  FSyncingScrollBar = true;
  verticalScrollBar()->setValue(ScrollValueOf(line));
  FSyncingScrollBar = false;
  viewport()->update();
}

void THexViewer::scrollContentsBy(int dx, int dy) {
  // Only user scroll-bar moves convert back to a line; horizontal moves just repaint, because
  // paintEvent reads the horizontal value itself.
  if (dy != 0 && !FSyncingScrollBar)
    FTopLine = std::clamp<qint64>(LineOfScrollValue(verticalScrollBar()->value()), 0, MaxTopLine());
  viewport()->update();
}

void THexViewer::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new height changes VisibleLines, and with it the maximum top line and the page step.
  UpdateScrollBars();
}

void THexViewer::changeEvent(QEvent *event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange)
    UpdateMetrics();
}

QRect THexViewer::ByteRect(qint64 offset, TColumn column) const {
  const int index = int(offset % kBytes);
  const qint64 row = offset / kBytes - FTopLine;
  // Rows far off screen are clamped to just above or below the view, which keeps y inside int for
  // offsets millions of lines away.
  const int y = FHeaderHeight + int(std::clamp<qint64>(row, -1, VisibleLines() + 1)) * FLineHeight;
  const int x = column == HexColumn ? HexX(index) : TextX(index);
  return QRect(x, y, column == HexColumn ? 2 * FCharWidth : FCharWidth, FLineHeight);
}

// Returns -1 for empty data or a point left of the first pair; otherwise the result is clamped to
// the data, so clicks below the last line or after the last byte land on the last byte.
qint64 THexViewer::OffsetAt(const QPoint &point, TColumn *column) const {
  const qint64 size = FReader.Size();
  const int x = point.x() + horizontalScrollBar()->value();
  if (size == 0 || x < HexX(0) - FCharWidth / 2)
    return -1;
  int index = 0;
  TColumn hit = HexColumn;
  // Scanning back from the last pair, the first pair that starts less than half a character to the
  // right of x is the hit.
  if (x < TextX(0) - FCharWidth) {
    // The gap after a pair belongs to the pair before it.
    for (index = kBytes - 1; index > 0 && x < HexX(index) - FCharWidth / 2; --index) {
    }
  } else {
    hit = TextColumn;
    index = std::clamp((x - TextX(0)) / FCharWidth, 0, kBytes - 1);
  }
  const int dy = point.y() - FHeaderHeight;
  // A point above the rows counts as the line above the top line, and the clamp keeps it at 0 or
  // more.
  const qint64 line = FTopLine + (dy < 0 ? -1 : dy / FLineHeight);
  if (column)
    *column = hit;
  return std::clamp<qint64>(line * kBytes + index, 0, size - 1);
}

// ---------------------------------------------------------------- cursor and selection

void THexViewer::SetActiveColumn(TColumn column) {
  FColumn = column;
  viewport()->update();
}

void THexViewer::SetCursorOffset(qint64 offset, bool extend) {
  const qint64 size = FReader.Size();
  offset = size == 0 ? 0 : std::clamp<qint64>(offset, 0, size - 1);
  // On the first extension the anchor is set at the old cursor; later extensions keep it, so
  // Shift+arrows grow the selection from where it began.
  if (extend && size > 0) {
    if (!FHasSelection)
      FAnchor = FCursor;
    FHasSelection = true;
  } else {
    // A plain move collapses the selection onto the new offset.
    FAnchor = offset;
    FHasSelection = false;
  }
  FCursor = offset;
  EnsureCursorVisible();
  viewport()->update();
  Q_EMIT CursorMoved(FCursor);
}

// Does nothing for empty data; a delta that overshoots stops at the first or last byte.
void THexViewer::MoveCursorBy(qint64 delta, bool extend) {
  const qint64 size = FReader.Size();
  if (size == 0)
    return;
  SetCursorOffset(std::clamp<qint64>(FCursor + delta, 0, size - 1), extend);
}

// Scrolls as little as needed: up to the cursor's line, or down until that line is the bottom row.
void THexViewer::EnsureCursorVisible() {
  const qint64 line = FCursor / kBytes;
  if (line < FTopLine)
    SetTopLine(line);
  else if (line >= FTopLine + VisibleLines())
    SetTopLine(line - VisibleLines() + 1);
}

qint64 THexViewer::SelectionStart() const { return FHasSelection ? std::min(FAnchor, FCursor) : FCursor; }

// Both ends are included: anchor 10 and cursor 4 give start 4 and length 7.
qint64 THexViewer::SelectionLength() const {
  return FHasSelection ? std::max(FAnchor, FCursor) - std::min(FAnchor, FCursor) + 1 : 0;
}

// An empty source or a count of zero only moves the cursor. A count past the end is cut: with 100
// bytes, Select(95, 20) selects 95 through 99.
void THexViewer::Select(qint64 from, qint64 count) {
  const qint64 size = FReader.Size();
  if (size == 0 || count <= 0) {
    SetCursorOffset(from);
    return;
  }
  from = std::clamp<qint64>(from, 0, size - 1);
  const qint64 last = from + std::min(count, size - from) - 1;
  SetCursorOffset(from);
  SetCursorOffset(last, true);
}

// Without a selection, copying takes the single byte under the cursor.
QString THexViewer::SelectedHex() const {
  return FReader.CopyAsHex(SelectionStart(), std::max<qint64>(1, SelectionLength()));
}

QString THexViewer::SelectedText() const {
  return FReader.CopyAsText(SelectionStart(), std::max<qint64>(1, SelectionLength()));
}

// Copies in the form of the column last clicked.
void THexViewer::copy() {
  if (FColumn == TextColumn)
    copyAsText();
  else
    copyAsHex();
}

void THexViewer::copyAsHex() {
  if (FReader.Size() > 0)
    QApplication::clipboard()->setText(SelectedHex());
}

void THexViewer::copyAsText() {
  if (FReader.Size() > 0)
    QApplication::clipboard()->setText(SelectedText());
}

void THexViewer::selectAll() { Select(0, FReader.Size()); }

// Returns the offset actually reached, after clamping into the data.
qint64 THexViewer::GoToOffset(qint64 offset) {
  SetCursorOffset(offset);
  // The line goes to the top unless the end of the data is already on screen.
  SetTopLine(FCursor / kBytes);
  return FCursor;
}

void THexViewer::AskGoToOffset() {
  const QString current = QStringLiteral("0x") + FReader.OffsetText(FCursor);
  const QString text =
      UserDialogs().GetText(this, QStringLiteral("Go to Offset"),
                            QStringLiteral("Offset (decimal, or hexadecimal as 0x...):"), current);
  // Leaving the proposed offset unchanged does nothing; text that ParseOffsetText rejects shows a
  // message and keeps the cursor.
  if (text == current)
    return;
  qint64 offset = 0;
  if (!ParseOffsetText(text, offset)) {
    UserDialogs().ShowMessage(this,
                              QStringLiteral("\"") + text + QStringLiteral("\" is not a valid offset."));
    return;
  }
  GoToOffset(offset);
}

// ---------------------------------------------------------------- input

void THexViewer::keyPressEvent(QKeyEvent *event) {
  // The standard copy and select-all keys are checked before the navigation keys.
  if (event == QKeySequence::Copy) {
    copy();
    return;
  }
  if (event == QKeySequence::SelectAll) {
    selectAll();
    return;
  }
  // Shift extends the selection with any move below; Control turns Up and Down into scrolling that
  // leaves the cursor in place.
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool control = event->modifiers().testFlag(Qt::ControlModifier);
  const qint64 page = qint64(VisibleLines()) * kBytes;
  switch (event->key()) {
  case Qt::Key_Left:
    MoveCursorBy(-1, extend);
    break;
  case Qt::Key_Right:
    MoveCursorBy(1, extend);
    break;
  case Qt::Key_Up:
    if (control)
      SetTopLine(FTopLine - 1);
    else
      MoveCursorBy(-kBytes, extend);
    break;
  case Qt::Key_Down:
    if (control)
      SetTopLine(FTopLine + 1);
    else
      MoveCursorBy(kBytes, extend);
    break;
  // The view and the cursor both move one page, so the cursor keeps its row on screen unless it
  // hits either end.
  case Qt::Key_PageUp:
    SetTopLine(FTopLine - VisibleLines());
    MoveCursorBy(-page, extend);
    break;
  case Qt::Key_PageDown:
    SetTopLine(FTopLine + VisibleLines());
    MoveCursorBy(page, extend);
    break;
  // Home goes to the line start, and Ctrl+Home to offset 0. Ctrl+End moves by the whole size,
  // which the clamp stops at the last byte.
  case Qt::Key_Home:
    MoveCursorBy(control ? -FCursor : -(FCursor % kBytes), extend);
    break;
  case Qt::Key_End:
    MoveCursorBy(control ? FReader.Size() : kBytes - 1 - FCursor % kBytes, extend);
    break;
  default:
    QAbstractScrollArea::keyPressEvent(event);
  }
}

// Horizontal wheel motion goes to the base class, which moves the horizontal bar.
void THexViewer::wheelEvent(QWheelEvent *event) {
  const QPoint delta = event->angleDelta();
  if (std::abs(delta.x()) > std::abs(delta.y())) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // Deltas come in eighths of a degree, 120 per notch. Smaller high-resolution steps add up: three
  // events of 40 make one notch. Division truncates toward zero, so the remainder of a reverse
  // turn also keeps its sign.
  FWheelRemainder += delta.y();
  const int notches = FWheelRemainder / 120;
  FWheelRemainder -= notches * 120;
  // Shift scrolls a page per notch; otherwise the desktop's lines-per-notch setting is used.
  const qint64 perNotch =
      event->modifiers().testFlag(Qt::ShiftModifier) ? VisibleLines() : QApplication::wheelScrollLines();
  SetTopLine(FTopLine - notches * perNotch);
  event->accept();
}

void THexViewer::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  TColumn column = FColumn;
  // A click in either column makes that column active; a click left of the pairs changes nothing.
  const qint64 offset = OffsetAt(event->position().toPoint(), &column);
  if (offset < 0)
    return;
  FColumn = column;
  SetCursorOffset(offset, event->modifiers().testFlag(Qt::ShiftModifier));
}

void THexViewer::mouseMoveEvent(QMouseEvent *event) {
  if (!event->buttons().testFlag(Qt::LeftButton))
    return;
  const QPoint at = event->position().toPoint();
  // Dragging past the top or the bottom scrolls a line at a time.
  if (at.y() < FHeaderHeight)
    SetTopLine(FTopLine - 1);
  else if (at.y() >= viewport()->height())
    SetTopLine(FTopLine + 1);
  // The point is pulled into the row area so OffsetAt picks a byte on the top or bottom visible
  // row while the view scrolls.
  const QPoint inside(at.x(),
                      std::clamp(at.y(), FHeaderHeight, std::max(FHeaderHeight, viewport()->height() - 1)));
  const qint64 offset = OffsetAt(inside);
  // The cursor is set only when the byte changes, so holding the mouse still emits no repeated
  // CursorMoved.
  if (offset >= 0 && offset != FCursor)
    SetCursorOffset(offset, true);
}

void THexViewer::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

// Every entry is disabled when there is no data.
void THexViewer::contextMenuEvent(QContextMenuEvent *event) {
  const bool data = FReader.Size() > 0;
  FCopyHex->setEnabled(data);
  FCopyText->setEnabled(data);
  FSelectAll->setEnabled(data);
  FGoTo->setEnabled(data);
  QMenu menu(this);
  menu.addAction(FCopyHex);
  menu.addAction(FCopyText);
  menu.addSeparator();
  menu.addAction(FSelectAll);
  menu.addAction(FGoTo);
  menu.exec(event->globalPos());
}

// Focus changes the highlight colours and the cursor frame, so the lines must be redrawn.
void THexViewer::focusInEvent(QFocusEvent *event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void THexViewer::focusOutEvent(QFocusEvent *event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// ---------------------------------------------------------------- painting

void THexViewer::paintEvent(QPaintEvent *) {
  QPainter painter(viewport());
  // The header fill spans whichever is wider, the scrolled viewport or the content, so no strip
  // stays unpainted at the right.
  const int width = std::max(viewport()->width() + horizontalScrollBar()->value(), ContentWidth());
  painter.translate(-horizontalScrollBar()->value(), 0);
  painter.setFont(font());
  const QPalette &colors = palette();
  // The offset column and the separators of the three columns.
  painter.fillRect(QRect(0, 0, OffsetWidth(), viewport()->height()), colors.color(QPalette::AlternateBase));
  painter.setPen(colors.color(QPalette::Midlight));
  painter.drawLine(OffsetWidth(), 0, OffsetWidth(), viewport()->height());
  const int textLeft = TextX(0) - FCharWidth;
  painter.drawLine(textLeft, FHeaderHeight, textLeft, viewport()->height());

  const QList<THexLine> lines = FReader.ReadLines(FTopLine, VisibleLines() + 1);
  int y = FHeaderHeight;
  for (const THexLine &line : lines) {
    PaintLine(painter, line, y);
    y += FLineHeight;
  }
  // The header is painted last, so its fill covers the top of the offset separator drawn above.
  PaintHeader(painter, width);
}

void THexViewer::PaintHeader(QPainter &painter, int width) {
  const QPalette &colors = palette();
  painter.fillRect(QRect(0, 0, width, FHeaderHeight), colors.color(QPalette::Button));
  painter.setPen(colors.color(QPalette::Mid));
  painter.drawLine(0, FHeaderHeight - 1, width, FHeaderHeight - 1);
  painter.drawLine(OffsetWidth(), 0, OffsetWidth(), FHeaderHeight - 1);
  const int baseline = (FHeaderHeight - FLineHeight) / 2 + FAscent;
  const QColor label = colors.color(QPalette::ButtonText);
  const QColor current = colors.color(QPalette::Highlight);
  // The header label of the cursor's byte column is highlighted; with no data none is.
  const int cursorColumn = FReader.Size() > 0 ? int(FCursor % kBytes) : -1;
  painter.setPen(label);
  painter.drawText(FCharWidth, baseline, QStringLiteral("Offset"));
  for (int i = 0; i < kBytes; ++i) {
    painter.setPen(i == cursorColumn ? current : label);
    painter.drawText(HexX(i), baseline, THexPageReader::HexPair(uchar(i)));
    // The text column's label is one hexadecimal digit per byte position.
    painter.drawText(TextX(i), baseline, QString(QLatin1Char("0123456789ABCDEF"[i])));
  }
}

void THexViewer::PaintLine(QPainter &painter, const THexLine &line, int y) {
  const QPalette &colors = palette();
  // The selection uses the inactive colours while the viewer has no focus.
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const QColor text = colors.color(QPalette::Text);
  const QColor faint = colors.color(QPalette::PlaceholderText);
  const QColor highlight = colors.color(group, QPalette::Highlight);
  const QColor highlightedText = colors.color(group, QPalette::HighlightedText);
  const int baseline = y + FAscent;
  const int count = int(line.Bytes.size());

  // Only the cursor's line shows its offset in the normal text colour; the others are faint.
  painter.setPen(line.Offset / kBytes == FCursor / kBytes && FReader.Size() > 0 ? text : faint);
  painter.drawText(FCharWidth, baseline, FReader.OffsetText(line.Offset));

  // The selected part of the line, one band in each column.
  const qint64 selFrom = SelectionStart();
  const qint64 selTo = selFrom + SelectionLength() - 1;
  // Clamping both ends to this line gives the selected slice. For a line at offset 32 holding 16
  // bytes and a selection 40 to 50, first is 8 and last is 15. A selection wholly before or after
  // the line leaves first greater than last.
  const int first = int(std::clamp<qint64>(selFrom - line.Offset, 0, kBytes));
  const int last = int(std::clamp<qint64>(selTo - line.Offset, -1, count - 1));
  const bool selected = SelectionLength() > 0 && first <= last;
  if (selected) {
    // The hex band reaches half a character past each outer pair, so the gaps inside the selection
    // are filled.
    const int half = FCharWidth / 2;
    painter.fillRect(QRect(QPoint(HexX(first) - half, y),
                           QPoint(HexX(last) + 2 * FCharWidth + half - 1, y + FLineHeight - 1)),
                     highlight);
    painter.fillRect(QRect(QPoint(TextX(first), y), QPoint(TextX(last + 1) - 1, y + FLineHeight - 1)),
                     highlight);
  }
  for (int i = 0; i < count; ++i) {
    const uchar byte = uchar(line.Bytes[i]);
    const bool inSelection = selected && i >= first && i <= last;
    // Zero bytes are faint in the hex column, and bytes that are not printable are faint in the
    // text column.
    painter.setPen(inSelection ? highlightedText : byte == 0 ? faint : text);
    painter.drawText(HexX(i), baseline, THexPageReader::HexPair(byte));
    painter.setPen(inSelection ? highlightedText : THexPageReader::Printable(byte) ? text : faint);
    painter.drawText(TextX(i), baseline, QString(THexPageReader::DisplayChar(byte)));
  }

  // The cursor: a frame in the active column, a dotted one in the other.
  if (FReader.Size() > 0 && FCursor >= line.Offset && FCursor < line.Offset + count) {
    const QColor frame = hasFocus() ? text : colors.color(QPalette::Mid);
    for (TColumn column : {HexColumn, TextColumn}) {
      // ByteRect clamps far rows, so the frame's top is taken from this line's y instead.
      QRect cell = ByteRect(FCursor, column).adjusted(-1, 0, 0, -1);
      cell.moveTop(y);
      // A solid frame marks the active column and a dotted one marks the other; both turn mid-grey
      // while the viewer has no focus.
      painter.setPen(QPen(frame, 1, column == FColumn ? Qt::SolidLine : Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(cell);
    }
  }
}
