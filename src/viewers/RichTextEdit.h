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

  void ToggleBold();
  void ToggleItalic();
  void ToggleUnderline();

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void insertFromMimeData(const QMimeData *source) override;
};
