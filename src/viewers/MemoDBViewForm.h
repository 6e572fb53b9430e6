#pragma once

#include "viewers/DBViewForm.h"

#include <QTextDocument>

class QPlainTextEdit;
class TTextSearchDialog;
class TViewNotice;

// "Text": the value in a plain text box (both scroll bars), edited in place unless
// read-only, with find, find next and replace and a font kept in the per-user store.
class TMemoDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TMemoDBViewForm(QWidget *parent = nullptr);
  ~TMemoDBViewForm() override;

  QString Caption() const override { return QStringLiteral("Text"); }
  QString GetFileFilter() const override;
  void LoadView(TFieldLink *link) override;
  void UnloadView() override;
  void SaveToFile() override;
  void LoadFromFile() override;
  void ApplyChanges() override;
  void ChooseFont() override;
  TSearchCommands SearchCommands() const override;

  QPlainTextEdit *Editor() const { return FEditor; }
  // The searches behind the commands: true when the text was found (and selected).
  bool Find(const QString &text, QTextDocument::FindFlags flags = {});
  bool FindNext();
  // Replaces the selected occurrence (or every one) and finds the next; answers how
  // many were replaced.
  int Replace(const QString &text, const QString &with, bool all, QTextDocument::FindFlags flags = {});
  // The stored font text ("font" under Software\tallowmark\DB2Gravelin), applied now.
  void ApplyStoredFont();

private:
  void ShowValue();
  void TextEdited();
  void OpenSearch(bool replacing);

  QPlainTextEdit *FEditor = nullptr;
  TViewNotice *FNotice = nullptr;
  TTextSearchDialog *FSearch = nullptr;
  QAction *FFind = nullptr;
  QAction *FFindNext = nullptr;
  QAction *FReplace = nullptr;
  QString FLastFind;
  QTextDocument::FindFlags FLastFlags;
  bool FFilling = false;
  bool FChanged = false;
  bool FTruncated = false;
};
