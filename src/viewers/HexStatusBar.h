#pragma once

#include <QLabel>

class THexViewer;

// One line under a hexadecimal viewer: where the cursor stands, how many bytes are
// selected and how many the value has; empty while the viewer shows nothing.
class THexStatusBar : public QLabel {
  Q_OBJECT
public:
  explicit THexStatusBar(THexViewer *viewer, QWidget *parent = nullptr);
  void UpdateText();
  // A note on what the bytes are (their file type), shown after the size while the
  // viewer shows something; empty for none.
  void SetContentNote(const QString &note);

private:
  THexViewer *FViewer;
  QString FContentNote;
};
