#pragma once

#include <QWidget>

class QAction;
class TFieldLink;

// The search commands a view offers to the editor window; a null pointer is a
// command the view does not offer.
struct TSearchCommands {
  QAction *Find = nullptr;
  QAction *FindNext = nullptr;
  QAction *Replace = nullptr;
};

// One way of showing a field's value, placed borderless inside a tab of the field
// editor window. Views are created once per editor and bound to the field link
// (LoadView) only while they are the current view of an open window.
class TDBViewForm : public QWidget {
  Q_OBJECT
public:
  explicit TDBViewForm(QWidget *parent = nullptr);
  ~TDBViewForm() override;

  // The tab's caption ("Text", "Hex", ...).
  virtual QString Caption() const = 0;
  // The file dialogs' filter in the form "Text file (*.txt)|*.txt|All (*.*)|*.*".
  virtual QString GetFileFilter() const;
  // Remembers the link; views override it to show the value.
  virtual void LoadView(TFieldLink *link);
  // Lets go of the value (and the link).
  virtual void UnloadView();
  // Save dialog; on OK the field's raw value goes to the chosen file and
  // "File <name> saved." is shown.
  virtual void SaveToFile();
  // Open dialog; on OK the row goes into edit state and the chosen file's bytes
  // become the field's value.
  virtual void LoadFromFile();
  // Views that edit through their own control write the pending edit into the field.
  virtual void ApplyChanges();
  virtual void ChooseFont();
  virtual TSearchCommands SearchCommands() const { return {}; }

  TFieldLink *Link() const { return FLink; }

protected:
  // The file dialogs with this view's filter; empty when cancelled.
  QString AskOpenFileName();
  QString AskSaveFileName();
  // The open dialog; on OK the row goes into edit state and the chosen name is
  // answered. Empty (and nothing changes) without a link or when cancelled.
  QString FileToLoad();
  // The save dialog; empty without a link or when cancelled.
  QString FileToSave();
  // "File " + fileName + " saved."
  void ShowSaved(const QString &fileName);

private:
  TFieldLink *FLink = nullptr;
};

// "All (*.*)|*.*"
extern const char *const kAllFilesFilter;
// A filter of description|patterns pairs in Qt's form ("Text file (*.txt);;All (*)").
QString QtFileFilter(const QString &filter);
