#pragma once

#include <QDialog>

class QPlainTextEdit;

// Shows the lines the program has logged in memory since it started, as they
// were when the window opened.
class TLogViewerForm : public QDialog {
  Q_OBJECT
public:
  explicit TLogViewerForm(QWidget *parent = nullptr);
  // Fills the text box with the whole in-memory log.
  void LoadLog();
  QString Text() const;

private:
  QPlainTextEdit *FLog = nullptr;
};
