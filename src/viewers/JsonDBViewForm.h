#pragma once

#include "viewers/DBViewForm.h"

class QsciScintilla;
class TViewNotice;

// "JSON": the value's text, highlighted, read-only; neither formatted nor checked.
// NUL characters are shown (the text is not cut there), and Escape closes the window
// as in the other views.
class TJsonDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TJsonDBViewForm(QWidget *parent = nullptr);
  QString Caption() const override { return QStringLiteral("JSON"); }
  QString GetFileFilter() const override;
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;

  QsciScintilla *Editor() const { return FEditor; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QsciScintilla *FEditor = nullptr;
  TViewNotice *FNotice = nullptr;
};
