#pragma once

#include "ui/QueryForm.h"
#include "uikit/CellEditor.h"

#include <QString>

#include <memory>

class QWidget;
class TUserDialogs;
class TWindowServices;
class TWorkspaceDialogs;

// Makes a query window with the services it is to use (parent may be null; the
// caller places it).
using TQueryFormMaker = std::function<TQueryForm *(const TWindowServices &services, QWidget *parent)>;

// What the windows are made with: the questions and file dialogs, the workspace's
// modal windows (transfer dialogs, task list), the makers of query windows and of
// their cell editors. Window mode makes one and hands it to the main window, which
// hands it on to the form manager and the query windows; tests make theirs with
// fakes in the parts.
class TWindowServices {
public:
  struct TParts {
    // Not owned; null: the dialogs UserDialogs() answers.
    TUserDialogs *Dialogs = nullptr;
    // Not owned; null: those windows are not part of the build.
    TWorkspaceDialogs *Workspace = nullptr;
    // Null: the query window has no cell editors.
    TCellEditorMaker CellEditors;
    // Null: there is no query window to make.
    TQueryFormMaker QueryForms;
  };

  explicit TWindowServices(TParts parts) : FParts(std::move(parts)) {}
  virtual ~TWindowServices() = default;
  TWindowServices(const TWindowServices &) = delete;
  TWindowServices &operator=(const TWindowServices &) = delete;

  TUserDialogs &Dialogs() const;
  bool HasWorkspace() const { return FParts.Workspace != nullptr; }
  // Raises "The <what> window is not part of this build." without them.
  TWorkspaceDialogs &Workspace(const QString &what) const;
  // nullptr when there is no maker.
  std::unique_ptr<TCellEditor> MakeCellEditor(TCellEditorKind kind, QWidget *owner) const;
  // Raises "The query window is not part of this build." without a maker.
  TQueryForm *MakeQueryForm(QWidget *parent) const;

  // Tests swap parts between windows made with the same services.
  TParts &Parts() { return FParts; }

private:
  TParts FParts;
};

// The program's parts: the real dialogs, the field editors, the query window.
// workspace: the transfer dialogs and the task windows (not owned).
TWindowServices::TParts ProgramWindowParts(TWorkspaceDialogs *workspace);
