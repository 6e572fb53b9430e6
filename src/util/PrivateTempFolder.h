#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

// The user's private temporary folder (mode 0700, owned by the user, not a link),
// made on first use: $XDG_CACHE_HOME/db2gravelin-temp (default ~/.cache), on disk
// because whole values are spooled there. Raises EInOutError when the folder cannot
// be made or belongs to someone else.
QString PrivateTempFolder();
// A new temporary file in that folder, open for reading and writing: mode 0600, an
// unpredictable name ending in suffix ("" or ".pdf"), removed when the object goes.
std::unique_ptr<QTemporaryFile> CreatePrivateTempFile(const QString &suffix = QString());
