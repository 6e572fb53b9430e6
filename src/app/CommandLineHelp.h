#pragma once

#include <QString>
#include <QStringList>

// Answers to "--help" and "--version"; empty when the arguments ask for neither.
QString CommandLineInfoRequest(const QStringList &arguments);
