#pragma once

#include <QString>

#include <memory>

class TTableCreator;

// Registers the table creators of the kinds "DB2" and "SQLite" with the class
// registry ("UDB2TableCreator.TDB2TableCreator", "USQLiteTableCreator.TSQLiteTableCreator").
// Runs at start-up after the database module.
void InitializeTableCreateModule();

// A new table creator for a kind, created by its registered name; an unknown kind
// raises "Can not find class type: " + the name.
std::unique_ptr<TTableCreator> CreateTableCreator(const QString &kind);
