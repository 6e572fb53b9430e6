#pragma once

#include <QTextEdit>

class QMimeData;

// A rich-text box that holds only what RTF round trips keep: pasted HTML or RTF is
// brought down to the formatting TRtfWriter writes (pictures, tables and lists are
// left out), and the standard keys for bold, italic and underline (Ctrl+B, Ctrl+I,
// Ctrl+U) toggle them.
class TRichTextEdit : public QTextEdit {
  Q_OBJECT
public:
  explicit TRichTextEdit(QWidget *parent = nullptr);

  // Runs of characters without a place to break a line longer than this are
  // wrapped anywhere.
  static constexpr int kLongRunChars = 1000;
  // Lines wrap at word boundaries, or anywhere while the text holds a longer run
  // than kLongRunChars: for such a run Qt's layout looks for its end on every line
  // it breaks, by the square of the run's length (a megabyte on one line took
  // minutes). The box lays its text out as it changes, so a new text comes in
  // between WrapForNewText and FitWrapToText.
  void WrapForNewText();
  void FitWrapToText();
  static bool HasLongRun(const QString &text);

  void ToggleBold();
  void ToggleItalic();
  void ToggleUnderline();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void insertFromMimeData(const QMimeData *source) override;
};
