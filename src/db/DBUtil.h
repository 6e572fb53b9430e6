#pragma once

#include "dataaccess/FieldType.h"

#include <QString>

class TUniConnection;

// "U" + kind + role + "." + "T" + kind + role: the qualified name of a kind's class.
QString GetDBClassName(const QString &kind, const QString &role);
// user@server:port:database, leaving out what is not set.
QString GetConnectionDescription(const TUniConnection &connection);
// The integer and floating kinds the importer treats as numbers.
bool IsNumericFieldType(TFieldType fieldType);
