/*
 * Answers the window parts of TWindowServices, each of which is optional. Missing dialogs fall
 * back to UserDialogs(), and a missing cell-editor maker answers nullptr. A missing workspace or
 * query-window maker raises an error naming the window. ProgramWindowParts fills the parts for the
 * real program.
 */
#include "ui/WindowServices.h"

#include "ui/SqlForm.h"
#include "ui/WorkspaceDialogs.h"
#include "uikit/UserDialogs.h"
#include "util/Exception.h"
#include "viewers/FieldEditor.h"

TUserDialogs &TWindowServices::Dialogs() const { return FParts.Dialogs ? *FParts.Dialogs : UserDialogs(); }

TWorkspaceDialogs &TWindowServices::Workspace(const QString &what) const {
  if (!FParts.Workspace)
    throw EGravelin(QStringLiteral("The ") + what + QStringLiteral(" window is not part of this build."));
  return *FParts.Workspace;
}

std::unique_ptr<TCellEditor> TWindowServices::MakeCellEditor(TCellEditorKind kind, QWidget *owner) const {
  return FParts.CellEditors ? FParts.CellEditors(kind, owner) : nullptr;
}

TQueryForm *TWindowServices::MakeQueryForm(QWidget *parent) const {
  if (!FParts.QueryForms)
    throw EGravelin(QStringLiteral("The query window is not part of this build."));
  return FParts.QueryForms(*this, parent);
}

TWindowServices::TParts ProgramWindowParts(TWorkspaceDialogs *workspace) {
  TWindowServices::TParts parts;
  // Dialogs stays null, so the services use UserDialogs(), which tests can still replace.
  parts.Workspace = workspace;
  parts.CellEditors = &MakeFieldEditor;
  parts.QueryForms = [](const TWindowServices &services, QWidget *parent) -> TQueryForm * {
    return new TSqlForm(services, parent);
  };
  return parts;
}
