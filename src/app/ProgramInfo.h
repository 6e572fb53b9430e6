#pragma once

#include <QList>
#include <QString>

// What the about box and "--version" tell about the program.
struct TComponentVersion {
  QString Name;
  QString Version; // empty when the component did not answer
};

QString ProgramName();
QString ProgramVersion();
// Qt, the ODBC driver manager, libssh and nettle, in that order, as loaded at run time.
QList<TComponentVersion> ComponentVersions();
// The licence the program is distributed under, in one sentence.
QString ProgramLicence();
