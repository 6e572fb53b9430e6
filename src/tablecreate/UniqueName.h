#pragma once

#include <QString>
#include <QStringList>

// The next numbered variant of a name within maxLength characters: the first
// maxLength - digits characters, "_" and a number padded with "0" to digits - 1
// characters. A name whose tail past that head is "_" + k gets k + 1, so calling
// it again on its own result counts on.
QString MakeUniqueName(const QString &name, int maxLength, int digits);

// name itself when names does not hold it (letter case ignored), otherwise name
// + "_" + the smallest number from 2 upwards that is not yet in names.
QString NumberedName(const QString &name, const QStringList &names);
// name + "_" + the smallest number from 2 upwards that is not yet in names.
QString NextNumberedName(const QString &name, const QStringList &names);
