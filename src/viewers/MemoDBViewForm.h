#pragma once

#include "util/TextCodec.h"
#include "viewers/DBViewForm.h"

#include <QTextDocument>

class QPlainTextEdit;
class TTextSearchDialog;
class TViewNotice;

// "Text": the value in a plain text box (both scroll bars), edited in place unless
// read-only, with find, find next and replace and a font kept in the per-user store.
// An edit is written back in the value's own form (encoding, byte-order mark, line
// breaks), so what was not edited keeps its bytes. A value the box cannot give back
// byte for byte (binary data, NUL characters, bytes the encoding has no character
// for, lines that end in several ways) is shown read-only with a notice.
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
  // How the shown value is text; its bytes are written back this way.
  const TTextForm &Form() const { return FForm; }
  // The box's text with its lines ending in "\n" (no-break spaces kept).
  QString EditorText() const;
  // The notice over a value shown read-only for that reason.
  static QString FaultNotice(TTextFault fault, const TTextForm &form, qint64 offset);
  // The notice for typed characters the value's encoding cannot hold.
  static QString DroppedNotice(const QString &characters, TTextEncoding encoding);
  // The searches behind the commands: true when the text was found (and selected).
  bool Find(const QString &text, QTextDocument::FindFlags flags = {});
  bool FindNext();
  // Replaces the selected occurrence (or every one) and finds the next; answers how
  // many were replaced.
  int Replace(const QString &text, const QString &with, bool all, QTextDocument::FindFlags flags = {});
  // The stored font text ("font" under Software\tallowmark\DB2Gravelin), applied now.
  void ApplyStoredFont();

  // The whole value is in the box (a long one shows its first screen first).
  bool ShowsWholeValue() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ShowPendingValue();
  void ShowValue();
  void ShowWholeValue();
  void TextEdited();
  // Typed or pasted characters the value's encoding has no bytes for are taken out
  // again (once the box has finished the change).
  void CheckTyped(int position, int added);
  void DropUnencodable(int position, int added);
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
  // The value is shown read-only because the box cannot give its bytes back.
  bool FFaulty = false;
  TTextForm FForm;
  // Counts the values shown, so that a whole value asked for later is still the one
  // shown.
  quint64 FGeneration = 0;
  bool FWholeShown = false;
  // Only the first screen is shown yet.
  bool FWholePending = false;
};
