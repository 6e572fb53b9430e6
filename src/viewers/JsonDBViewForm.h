#pragma once

#include "viewers/DBViewForm.h"

class QsciScintilla;
class TViewNotice;

// "JSON": the value's text, highlighted, read-only; neither formatted nor checked.
class TJsonDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TJsonDBViewForm(QWidget *parent = nullptr);
  QString Caption() const override { return QStringLiteral("JSON"); }
  QString GetFileFilter() const override;
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;

  QsciScintilla *Editor() const { return FEditor; }

private:
  QsciScintilla *FEditor = nullptr;
  TViewNotice *FNotice = nullptr;
};
