#pragma once

#include <QIcon>
#include <QString>

// Pictures of the tool bar, menus and tree: the desktop theme's icon of that name
// when the theme has one, else the program's own drawing (":/icons/<own>.svg").
QIcon ThemeIcon(const QString &themeName, const QString &own);
QIcon OwnIcon(const QString &own);
// The program's own icon (also installed for the desktop as "db2gravelin").
QIcon AppIcon();
