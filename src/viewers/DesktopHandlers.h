#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QMimeType;

// The desktop's programs for kinds of files, as the XDG rules give them: the
// desktop entries (applications/*.desktop in the data folders) and the preferences
// of the mimeapps.list files. Read once, when the object is made.
class TDesktopHandlers {
public:
  // The folders of the XDG variables (XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME,
  // XDG_CONFIG_DIRS and their defaults).
  TDesktopHandlers();
  // The given folders, the most important first.
  TDesktopHandlers(const QStringList &dataFolders, const QStringList &configFolders);

  // The command line (the entry's Exec value) of the program that opens files of
  // the type: the preferred one, else any that says it can; a type no program
  // takes is looked up as the types it is a kind of. Empty when there is none.
  QString OpenCommand(const QMimeType &type) const;
  // The desktop entry (its file id, "org.example.Editor.desktop") behind OpenCommand.
  QString Handler(const QMimeType &type) const;

  static QStringList DefaultDataFolders();
  static QStringList DefaultConfigFolders();

private:
  struct TEntry {
    QString Exec;
    QStringList MimeTypes;
  };
  void ReadEntries(const QString &folder, const QString &prefix);
  void ReadPreferences(const QString &fileName);
  QString HandlerOfName(const QString &typeName) const;

  // Desktop file id -> entry; the first folder that has an id wins.
  QHash<QString, TEntry> FEntries;
  // Type name -> desktop file ids, in order of preference.
  QHash<QString, QStringList> FDefaults;
  QHash<QString, QStringList> FAdded;
  QHash<QString, QStringList> FRemoved;
  QHash<QString, QStringList> FClaimed;
};
