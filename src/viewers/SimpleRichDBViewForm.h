#pragma once

#include "viewers/DBViewForm.h"

class TRichTextEdit;
class TViewNotice;

// "Rich": the value as rich text (RTF; a value that is not RTF as plain text),
// edited in place unless read-only and written back as RTF when the row is posted.
// A value holding what a written copy would not keep (pictures and tables, which
// are shown; fields, objects; styles, lists, document information, page setup and
// any other RTF the writer does not write) or larger than kRichTextLimit opens
// read-only with a notice, so that an edit here never loses part of it.
class TSimpleRichDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  // Reading RTF into the box and laying it out takes about half a second a MiB of
  // formatted text: a longer value shows its beginning, so the window opens at once.
  static constexpr qint64 kRichTextLimit = 2 * 1024 * 1024;

  explicit TSimpleRichDBViewForm(QWidget *parent = nullptr);
  ~TSimpleRichDBViewForm() override;

  QString Caption() const override { return QStringLiteral("Rich"); }
  QString GetFileFilter() const override;
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;
  void ApplyChanges() override;

  TRichTextEdit *Editor() const { return FEditor; }
  TViewNotice *Notice() const { return FNotice; }
  // The box shows less than the value holds (and is read-only).
  bool Partial() const { return FPartial; }

private:
  void ShowValue();
  void TextEdited();

  TRichTextEdit *FEditor = nullptr;
  TViewNotice *FNotice = nullptr;
  bool FFilling = false;
  bool FChanged = false;
  bool FPartial = false;
};
