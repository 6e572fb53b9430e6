#pragma once

#include "ui/MDIPager.h"

#include <QString>

#include <memory>

class QMdiArea;
class QTabBar;
class QWidget;
class TQueryForm;
class TWindowServices;

// Opens files and keeps track of the child windows of the main window.
class TFormManager {
public:
  virtual ~TFormManager() = default;
  virtual void OpenFile(const QString &fileName) = 0;
  virtual void ActivateForm(int index) = 0;
  virtual int GetFormCount() const = 0;
  // Closes every child; false when one stayed open (its user kept unsaved work).
  virtual bool CloseAll() = 0;
};

// The children of a frame window, one tab each in a strip.
class TMDIFormManager : public TFormManager {
public:
  TMDIFormManager(QMdiArea *frame, QTabBar *strip);
  void ActivateForm(int index) override { FPager->ActivatePage(index); }
  int GetFormCount() const override { return FPager->PageCount(); }
  bool CloseAll() override { return FPager->CloseAll(); }
  TMDIPager *Pager() const { return FPager.get(); }

protected:
  QMdiArea *FFrame; // not owned
  std::unique_ptr<TMDIPager> FPager;
};

// This program's children and modal windows: query windows with tabs, the
// transfer dialogs, the log viewer, task files by their extension.
class TGravelinFormManager : public TMDIFormManager {
public:
  // services: what its windows are made with (kept, not owned).
  TGravelinFormManager(QMdiArea *frame, QTabBar *strip, const TWindowServices &services)
      : TMDIFormManager(frame, strip), FServices(services) {}

  // A child with a tab; nullptr when it could not be made (already shown).
  QWidget *CreateForm(const TMDIPager::TFormMaker &make, const QString &caption);
  TQueryForm *CreateQueryForm(const QString &caption);
  // ".ilt" opens the import dialog, ".elt" the export dialog (exact case); any
  // other extension does nothing.
  void OpenFile(const QString &fileName) override;
  void ShowImportForm(const QString &schema, const QString &table);
  void ShowExportForm(const QString &schema, const QString &table);
  void ShowMergeForm();
  void OpenImportTask(const QString &fileName);
  void OpenExportTask(const QString &fileName);
  void ShowLogViewer();
  void ShowTaskList();

private:
  const TWindowServices &FServices;
};
