#pragma once

#include "util/RttiObject.h"

#include <QString>
#include <QStringList>

class TUniConnection;

// How a kind of database writes identifiers and a few statement forms.
class TDBHelper : public TObject {
public:
  virtual QString QuoteName(const QString &name) const { return name; }
  virtual QString EscapeText(const QString &text) const;
  // fields and values have equal length; values are SQL expressions.
  virtual QString GetMergeSql(const QString &schema, const QString &table, const QString &keyField,
                              const QStringList &fields, const QStringList &values) const;
  // The parameter marker of a name in statement text, and in a parameter list.
  virtual QString GetParamMarker(const QString &name) const { return QStringLiteral(":") + name; }
  virtual QString GetParamRef(const QString &name) const { return QStringLiteral(":") + name; }
  virtual bool UsesStringToDateFunction() const;
  virtual QString GetStringToDateFunction() const;
  virtual QString GetServerTimeSql() const { return QString(); }
  virtual QString LimitRows(const QString &sql, int count) const { return sql; }
  // Names of fields and of tables as written into statements.
  virtual QString FormatFieldName(const QString &name) const { return QuoteName(name); }
  virtual QString FormatTableName(const QString &name) const { return QuoteName(name); }
  virtual QString GetBlobTypeName() const { return QStringLiteral("BLOB"); }
  virtual QString GetClobTypeName() const { return QStringLiteral("CLOB"); }
  virtual QString GetWideClobTypeName() const { return GetClobTypeName(); }
  virtual bool CheckServerVersion(TUniConnection *connection) const { return true; }

  // schema.table with both quoted; a blank schema leaves the table alone.
  QString GetQualifiedName(const QString &schema, const QString &table) const;
  // A catalog name as a delimited identifier, whatever it holds: in quotes, each
  // quotation mark inside doubled.
  static QString QuoteIdentifier(const QString &name);
  // Whether name is exactly one quoted identifier: it starts and ends with a double
  // quotation mark and every one inside comes doubled.
  static bool IsOneQuotedIdentifier(const QString &name);
  // The identifier inside such a name, its doubled quotation marks single; any
  // other name as it is.
  static QString UnquoteIdentifier(const QString &name);
  // schema.table of catalog names, both delimited; an empty schema is left out.
  static QString GetExactQualifiedName(const QString &schema, const QString &table);
};

class TDB2DBHelper : public TDBHelper {
public:
  QString QuoteName(const QString &name) const override;
  QString GetMergeSql(const QString &schema, const QString &table, const QString &keyField,
                      const QStringList &fields, const QStringList &values) const override;
  bool UsesStringToDateFunction() const override { return true; }
  QString GetStringToDateFunction() const override { return QStringLiteral("TIMESTAMP_FORMAT"); }
  QString GetServerTimeSql() const override {
    return QStringLiteral("select current time from (values 1) as test");
  }
  QString LimitRows(const QString &sql, int count) const override;
  // False for a version 6 server.
  bool CheckServerVersion(TUniConnection *connection) const override;
};

// SQLite: the same quoting, its own row limit and upsert.
class TSQLiteDBHelper : public TDBHelper {
public:
  QString QuoteName(const QString &name) const override;
  QString GetMergeSql(const QString &schema, const QString &table, const QString &keyField,
                      const QStringList &fields, const QStringList &values) const override;
  bool UsesStringToDateFunction() const override { return false; }
  QString GetServerTimeSql() const override { return QStringLiteral("select time('now')"); }
  QString LimitRows(const QString &sql, int count) const override;
};
