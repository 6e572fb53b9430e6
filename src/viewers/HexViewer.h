#pragma once

#include "util/HexPageReader.h"

#include <QAbstractScrollArea>

#include <memory>

class QAction;
class TByteSource;

// A read-only hexadecimal byte viewer: an offset column, 16 bytes a line as
// hexadecimal pairs and as characters, under a header of the column offsets. It
// paints only the lines on screen and reads only those from its source, so the
// size of the value does not matter; for values with more lines than a scroll bar
// counts, the scroll bar moves in steps of several lines.
class THexViewer : public QAbstractScrollArea {
  Q_OBJECT
public:
  enum TColumn { HexColumn, TextColumn };

  explicit THexViewer(QWidget *parent = nullptr);
  ~THexViewer() override;

  // Shows the source from its start (owned); nullptr, like CloseSource, shows an
  // empty dump.
  void SetSource(std::unique_ptr<TByteSource> source);
  void CloseSource();
  // The source holds more (or fewer) bytes than before: the scroll range, the
  // cursor and the lines on screen follow, the position stays.
  void SourceResized();
  bool HasSource() const { return FSource != nullptr; }
  qint64 DataSize() const { return FReader.Size(); }
  const THexPageReader &Reader() const { return FReader; }

  // The first line on screen, and how many whole lines fit.
  qint64 TopLine() const { return FTopLine; }
  void SetTopLine(qint64 line);
  int VisibleLines() const;
  qint64 MaxTopLine() const;

  // The byte the cursor stands on; with extend the selection runs from the anchor
  // to the new cursor, otherwise it is cleared. Clamped to the data.
  qint64 CursorOffset() const { return FCursor; }
  void SetCursorOffset(qint64 offset, bool extend = false);
  TColumn ActiveColumn() const { return FColumn; }
  void SetActiveColumn(TColumn column);
  // The selected bytes; a length of 0 is no selection.
  qint64 SelectionStart() const;
  qint64 SelectionLength() const;
  void Select(qint64 from, qint64 count);
  // The selection (the byte under the cursor without one) as hexadecimal pairs and
  // as text; no more than THexPageReader::MaxCopyBytes of it.
  QString SelectedHex() const;
  QString SelectedText() const;

  // Moves the cursor to the offset, clamped to the data, and scrolls it into view;
  // answers where the cursor went.
  qint64 GoToOffset(qint64 offset);
  // Asks for an offset ("Go to Offset") and goes there.
  void AskGoToOffset();

  // Layout of a line in viewport pixels (before horizontal scrolling): the byte's
  // cell in either column, and the byte at a point (-1 outside the data).
  QRect ByteRect(qint64 offset, TColumn column) const;
  qint64 OffsetAt(const QPoint &point, TColumn *column = nullptr) const;

public Q_SLOTS:
  // The edit commands of the editor window run these on the focused control:
  // copy puts the selection on the clipboard in the form of the active column.
  void copy();
  void copyAsHex();
  void copyAsText();
  void selectAll();

Q_SIGNALS:
  void CursorMoved(qint64 offset);
  // After SourceResized.
  void SizeChanged();

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  void UpdateMetrics();
  void UpdateScrollBars();
  // The vertical scroll bar's value for a top line and back.
  int ScrollValueOf(qint64 line) const;
  qint64 LineOfScrollValue(int value) const;
  void EnsureCursorVisible();
  void MoveCursorBy(qint64 delta, bool extend);
  int HexX(int index) const;
  int TextX(int index) const;
  int OffsetWidth() const;
  int ContentWidth() const;
  void PaintHeader(QPainter &painter, int width);
  void PaintLine(QPainter &painter, const THexLine &line, int y);

  std::unique_ptr<TByteSource> FSource;
  THexPageReader FReader;
  qint64 FTopLine = 0;
  qint64 FCursor = 0;
  qint64 FAnchor = 0;
  bool FHasSelection = false;
  TColumn FColumn = HexColumn;
  int FScrollRange = 0;
  bool FSyncingScrollBar = false;
  int FWheelRemainder = 0;
  // Metrics of the font.
  int FCharWidth = 8;
  int FLineHeight = 16;
  int FAscent = 12;
  int FHeaderHeight = 18;
  QAction *FCopyHex = nullptr;
  QAction *FCopyText = nullptr;
  QAction *FSelectAll = nullptr;
  QAction *FGoTo = nullptr;
};
