/*
 * Tests that TCreateTableCommand gets its dialog from an installed factory, hands it the creator,
 * dictionary, cleaned table name and proposed columns in a fixed order, and returns what the
 * dialog's ShowModal answers. TScriptedDialog records each call and keeps what it was given.
 * DialogFactoryScope installs a factory that makes one such dialog per request and remembers the
 * newest, so a test can inspect that dialog after the command has run. The last test drives
 * TNewTableCreator against the test server and lets the script create a real table.
 */
#include "tablecreate/CreateTableCommand.h"
#include "dataaccess/Connection.h"
#include "db/DBDictionary.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "db/TableInfo.h"
#include "support/DatabaseSupport.h"
#include "tablecreate/CreateTableDialog.h"
#include "tablecreate/DB2TableCreator.h"
#include "tablecreate/NewTableCreator.h"
#include "tablecreate/TableCreateHelper.h"
#include "tablecreate/TableCreateModule.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stands in for the create-table window: records what the command hands over and
// answers ShowModal with a scripted action.
class TScriptedDialog : public TCreateTableDialog {
public:
  void SetTableCreator(TTableCreator *creator) override {
    Calls << "SetTableCreator";
    Creator = creator;
  }
  void SetDictionary(TDBDictionary *dictionary) override {
    Calls << "SetDictionary";
    Dictionary = dictionary;
  }
  void SetTableName(const QString &name) override {
    Calls << "SetTableName";
    TableName = name;
  }
  void SetFields(const TNameValueList *fields) override {
    Calls << "SetFields";
    Fields = fields;
  }
  void LoadFields() override {
    Calls << "LoadFields";
    // Copies the field lines at load time. With no fields set it loads an empty list, which the
    // empty-proposal and new-table tests check.
    Loaded = Fields ? Fields->Lines() : QStringList();
  }
  void SetDisplayMode() override { Calls << "SetDisplayMode"; }
  void ShowTableInfo(const TTableInfo &) override { Calls << "ShowTableInfo"; }
  bool ShowModal() override {
    Calls << "ShowModal";
    // With no script the dialog answers false, like a window closed without creating a table.
    return OnShow ? OnShow(*this) : false;
  }
  QString GetTableName() const override { return TableName; }

  QStringList Calls;
  TTableCreator *Creator = nullptr;
  TDBDictionary *Dictionary = nullptr;
  QString TableName;
  const TNameValueList *Fields = nullptr;
  QStringList Loaded;
  std::function<bool(TScriptedDialog &)> OnShow;
};

// Installs a factory that hands out one scripted dialog and keeps a pointer to it.
class DialogFactoryScope {
public:
  // The factory lambda captures this, so the scope object must stay at its address while the
  // factory is installed. Last is a plain pointer to a dialog owned by whoever called the factory,
  // and it points only at the most recently made one.
  explicit DialogFactoryScope(std::function<bool(TScriptedDialog &)> onShow = {})
      : FScope([this, onShow]() -> std::unique_ptr<TCreateTableDialog> {
          auto dialog = std::make_unique<TScriptedDialog>();
          dialog->OnShow = onShow;
          Last = dialog.get();
          return dialog;
        }) {}
  TScriptedDialog *Last = nullptr;

private:
  TCreateTableDialogFactoryScope FScope;
};

} // namespace

TEST(CreateTableCommand, WithoutAnInstalledDialogItCannotBeMade) {
  // An empty factory function is installed, so the command's constructor, which asks the factory
  // for its dialog, raises EGravelin.
  const TCreateTableDialogFactoryScope none({});
  EXPECT_THROW(TCreateTableCommand(), EGravelin);
}

TEST(CreateTableCommand, HandsTheProposalToTheDialogInOrder) {
  DialogFactoryScope scope([](TScriptedDialog &) { return true; });
  TDB2TableCreator creator;
  TTableCreateHelper helper;
  // The name " my docs " comes back as "MY_DOCS": trimmed, upper-cased, with the inner space
  // turned into an underscore. Because TypedColumns is filled, the bare ColumnNames entry is not
  // used.
  helper.TableName = " my docs ";
  helper.TypedColumns.SetValue("ID", "integer");
  helper.TypedColumns.SetValue("BODY", "blob");
  helper.ColumnNames << "ignored";
  TCreateTableCommand command;
  command.SetHelper(&helper);
  command.SetTableCreator(&creator);
  EXPECT_TRUE(command.Execute());
  TScriptedDialog &dialog = *scope.Last;
  EXPECT_EQ(dialog.Calls, QStringList({"SetTableCreator", "SetDictionary", "SetTableName", "SetFields",
                                       "LoadFields", "ShowModal"}));
  EXPECT_EQ(dialog.Creator, &creator);
  EXPECT_EQ(dialog.TableName, "MY_DOCS");
  EXPECT_EQ(dialog.Loaded, QStringList({"ID=integer", "BODY=blob"}));
  EXPECT_EQ(command.GetTableName(), "MY_DOCS");
}

TEST(CreateTableCommand, BareNamesGetTheDefaultTypeAndUniqueNames) {
  DialogFactoryScope scope;
  TDB2TableCreator creator;
  TTableCreateHelper helper;
  // Duplicates are found without regard to case and get a free "_n" suffix. "Name" stays as it is.
  // The empty name at index 1 becomes "Field_1". The second "Name" becomes "Name_2". "NAME" finds
  // "_2" taken and becomes "NAME_3". The proposed "Name_2" meets the generated one and becomes
  // "Name_2_2". Each column gets varchar(255).
  helper.ColumnNames << "Name"
                     << ""
                     << "Name"
                     << "NAME"
                     << "Name_2";
  TCreateTableCommand command;
  command.SetHelper(&helper);
  command.SetTableCreator(&creator);
  EXPECT_FALSE(command.Execute()) << "a dialog closed without creating answers false";
  EXPECT_EQ(scope.Last->Loaded,
            QStringList({"Name=varchar(255)", "Field_1=varchar(255)", "Name_2=varchar(255)",
                         "NAME_3=varchar(255)", "Name_2_2=varchar(255)"}));
}

TEST(CreateTableCommand, EmptyProposalGivesAnEmptyColumnList) {
  DialogFactoryScope scope;
  TDB2TableCreator creator;
  TTableCreateHelper helper;
  TCreateTableCommand command;
  command.SetHelper(&helper);
  command.SetTableCreator(&creator);
  command.Execute();
  EXPECT_TRUE(scope.Last->Loaded.isEmpty());
  EXPECT_EQ(scope.Last->TableName, "");
  EXPECT_EQ(command.Fields().Count(), 0);
}

TEST(CreateTableCommand, ExecuteWithoutCreatorRaises) {
  DialogFactoryScope scope;
  TCreateTableCommand command;
  EXPECT_THROW(command.Execute(), EGravelin);
}

// The tree's "Create Table" on the test server: the scripted dialog does what the
// window's "OK" does (fill a description, generate, execute) and the table exists.
TEST(NewTableCreator, CreatesThroughTheSessionObjects) {
  InitializeDBModule();
  InitializeTableCreateModule();
  TDBObjectFactory factory("DB2");
  ASSERT_NO_FATAL_FAILURE(ConnectPg(*factory.GetConnection()));
  const QString table = UniqueName("TC_NEW").toUpper();
  // The script stands in for the window's OK. It fills a one-column description, has the creator
  // passed through SetTableCreator generate SQL and run it, and its result becomes the result of
  // Execute.
  DialogFactoryScope scope([&table](TScriptedDialog &dialog) {
    TTableInfo info;
    info.SchemaName = "public";
    info.TableName = table;
    info.FieldNames << "ID";
    info.FieldTypes.SetValue("ID", "integer");
    info.PrimaryKeys.SetValue("ID", "-1");
    dialog.Creator->GenerateSql(&info);
    dialog.TableName = table;
    return dialog.Creator->Execute(dialog.Creator->GetSql());
  });
  TNewTableCreator newTable;
  const bool created = newTable.Execute(&factory);
  EXPECT_TRUE(created);
  EXPECT_EQ(newTable.TableName(), table);
  EXPECT_EQ(scope.Last->Dictionary, factory.GetDBDictionary());
  EXPECT_EQ(scope.Last->TableName, table);
  EXPECT_TRUE(scope.Last->Loaded.isEmpty());
  EXPECT_TRUE(factory.GetDBDictionary()->GetTables("public").contains(table));
  // Drops the created table so the server keeps nothing from the test.
  factory.GetConnection()->ExecSQL("drop table \"public\".\"" + table + "\"");
}
