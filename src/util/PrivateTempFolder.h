#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

// The user's private temporary folder (mode 0700, owned by the user, not a link),
// made on first use: $XDG_CACHE_HOME/db2gravelin-temp (default ~/.cache), on disk
// because whole values are spooled there. Raises EInOutError when the folder cannot
// be made or belongs to someone else.
QString PrivateTempFolder();
// This process's spool folder inside it, made on first use (mode 0700):
// "run-<pid>-XXXXXX" holding a lock file, ".owner", that the process keeps locked
// (flock) for its whole life, so that another start can tell an abandoned folder
// from one in use. A forked child gets a folder of its own. Raises EInOutError.
QString ProcessSpoolFolder();
// A new temporary file in this process's spool folder, open for reading and
// writing: mode 0600, an unpredictable name ending in suffix ("" or ".pdf"),
// removed when the object goes.
std::unique_ptr<QTemporaryFile> CreatePrivateTempFile(const QString &suffix = QString());
// Removes the spool folders of processes that no longer run (their lock is free),
// with everything in them; the folders of running processes, this one included,
// stay. Works only inside the private temporary folder, never follows a symbolic
// link (a link is removed as a link, a folder reached through one is left alone)
// and makes nothing when there is no such folder yet. Answers how many folders went.
// Raises EInOutError when the private folder is not the user's own.
int RemoveAbandonedSpoolFolders();
