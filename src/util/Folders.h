#pragma once

#include <QString>

// Per-user folders. The roaming application-data folder is $XDG_CONFIG_HOME
// (default ~/.config); the documents folder is the desktop's documents folder.
QString GetRoamingAppDataFolder();
// $HOME, or the user's home from the password database when HOME is unset.
QString GetHomeFolder();
QString GetDocumentsFolder();
// GetRoamingAppDataFolder() + "/" + name + "/", created (one level) when missing.
// Raises EGravelin "Cannot create \"<folder>\"" when it can be neither found nor made.
QString GetAppDataFolder(const QString &name = QStringLiteral("DB2Gravelin"));
QString GetExceptionLogPath(const QString &name);
