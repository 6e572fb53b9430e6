#pragma once

#include <QString>

#include <functional>

class QWidget;
class TUniConnection;

// What the main window and the form manager need of a query window: its
// statement text, its connection and its Run command. The windows here only ever
// see this interface.
class TQueryForm {
public:
  virtual ~TQueryForm() = default;
  // The window itself (a QWidget that also implements this interface).
  virtual QWidget *Widget() = 0;
  virtual void SetConnection(TUniConnection *connection) = 0;
  virtual void SetSqlText(const QString &sql) = 0;
  virtual QString SqlText() const = 0;
  // Runs the statement as the window's Run command does.
  virtual void RunSql() = 0;
  // Puts the keyboard focus on the rows shown, when there are some.
  virtual void FocusResult() {}
};

// The query window a widget is, or nullptr.
TQueryForm *AsQueryForm(QWidget *widget);
