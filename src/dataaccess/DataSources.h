#pragma once

#include <QStringList>

// The names of the ODBC data sources the driver manager knows (the user's and the
// system's), in its order; empty when there are none or no driver manager answers.
// With the DB2 protocol "Standard" such a name is the catalogued database.
QStringList OdbcDataSourceNames();

// The ODBC driver manager in use, such as "unixODBC 2.3 (ODBC 3.52)"; empty when
// none answers.
QString OdbcDriverManagerVersion();
