#pragma once

#include "tablecreate/CreateTableDialog.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QsciScintilla;
class TDBDictionary;
class TTableCreateExecuteForm;
class TTableInfo;

// What stops "OK": the message and where the user has to look.
struct TCreateTableProblem {
  enum TPlace { None, TableName, Columns, Indexes };
  QString Message;
  TPlace Place = None;
  int Row = -1; // grid row, from 0
  int Column = -1;
  bool IsEmpty() const { return Message.isEmpty(); }
};

// "Create Table": designs a table (schema, name, columns, indexes), shows the SQL the
// table creator makes of it and creates it through the "Execute SQL" window. In
// display mode ("View Table Struct") it shows an existing table and "OK" just closes.
// The dialog never writes SQL itself: it fills a table description for the creator.
class TCreateTableDlg : public QDialog, public TCreateTableDialog {
  Q_OBJECT
public:
  enum { colName, colType, colDefault, colNotNull, colPrimaryKey, colAutoIncrement };
  enum { idxName, idxColumns, idxType };

  explicit TCreateTableDlg(QWidget *parent = nullptr);
  ~TCreateTableDlg() override;

  // TCreateTableDialog
  void SetTableCreator(TTableCreator *creator) override;
  void SetDictionary(TDBDictionary *dictionary) override;
  void SetTableName(const QString &name) override;
  void SetFields(const TNameValueList *fields) override { FFields = fields; }
  void LoadFields() override;
  void SetDisplayMode() override;
  void ShowTableInfo(const TTableInfo &info) override;
  bool ShowModal() override;
  QString GetTableName() const override;

  void SetSchema(const QString &schema);
  bool DisplayMode() const { return FDisplayMode; }
  bool Created() const { return FCreated; }

  // The first problem of the design, in the order the user meets them; empty when
  // the table can be created.
  TCreateTableProblem CheckDesign() const;
  // CheckDesign, with the message shown and the offending control focused.
  bool Validate();
  // The design as a table description for the creator.
  void FillTableInfo(TTableInfo &info) const;

  // The field-type mode list changed: every row takes the mode's type, or with
  // "Auto Detect" the type detected when the columns were loaded.
  void FieldTypeModeChanged();
  // A "Not Null" box was cleared: the row is no longer a key or an identity.
  void NotNullChanged(int row);
  void InsertColumn();
  void DeleteColumn();
  void InsertIndex();
  void DeleteIndex();
  // The split button's "View SQL" and "View Form".
  void ViewSql();
  void ViewForm();
  // "OK" and "Cancel".
  void Ok();
  void Cancel();

  TTableCreateExecuteForm *ExecuteForm() const { return FExecuteForm; }

private:
  void BuildControls();
  QLayout *BuildHead();
  void BuildChangeViewButton();
  void SwitchView();
  QWidget *BuildColumnsPage();
  QWidget *BuildIndexesPage();
  void AddColumnRow(int row, const QString &name, const QString &type, const QString &defaultValue,
                    bool notNull, bool primaryKey, bool autoIncrement);
  void AddIndexRow(int row, const QString &name, const QString &columns, const QString &kind);
  void ClearGrids();
  void ShowPages();
  void SelectAutoDetect();
  void ShowProblem(const TCreateTableProblem &problem);
  void ColumnItemChanged(int row, int column);
  static int InsertPosition(QTableWidget *grid);
  bool DeleteSelectedRow(QTableWidget *grid, const QString &message);
  QString Cell(const QTableWidget *grid, int row, int column) const;
  bool Checked(int row, int column) const;

  TTableCreator *FTableCreator = nullptr;  // not owned
  const TNameValueList *FFields = nullptr; // not owned
  QHash<QString, QString> FDetectedTypes;  // column name (exact) -> type
  bool FDisplayMode = false;
  bool FCreated = false;
  TTableCreateExecuteForm *FExecuteForm = nullptr; // child

  QLabel *FSchemaLabel = nullptr;
  QComboBox *FSchema = nullptr;
  QLineEdit *FTableName = nullptr;
  QComboBox *FFieldTypeMode = nullptr;
  QTabWidget *FPages = nullptr;
  QWidget *FColumnsPage = nullptr;
  QWidget *FIndexesPage = nullptr;
  QTableWidget *FColumns = nullptr;
  QTableWidget *FIndexes = nullptr;
  QToolButton *FInsertColumn = nullptr;
  QToolButton *FDeleteColumn = nullptr;
  QToolButton *FInsertIndex = nullptr;
  QToolButton *FDeleteIndex = nullptr;
  QToolButton *FChangeView = nullptr;
  QStackedWidget *FPanels = nullptr;
  QWidget *FDesignPanel = nullptr;
  QWidget *FSqlPanel = nullptr;
  QsciScintilla *FSqlView = nullptr;
};
