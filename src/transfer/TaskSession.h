#pragma once

#include "settings/MruList.h"

#include <QString>

#include <memory>

// A saved set of import or export settings: its file, the texts that file dialogs
// need, and the list of recently used task files of its kind. A task file is an INI
// file whose section named after the kind holds the settings; other sections (the
// logon sections a batch file adds) are left alone when the task is saved.
class TTaskSession {
public:
  virtual ~TTaskSession() = default;
  TTaskSession(const TTaskSession &) = delete;
  TTaskSession &operator=(const TTaskSession &) = delete;

  // Remembers fileName, copies an existing file to fileName + ".bak" (replacing an
  // older copy; a failed copy is skipped) and adds the file to the recent list.
  // The concrete task then writes its section.
  virtual void SaveToFile(const QString &fileName);
  // Remembers fileName and adds it to the recent list; the concrete task then reads
  // its section. A missing or unreadable file leaves every setting at its default.
  virtual void LoadFromFile(const QString &fileName);
  // Whether every setting equals the other task's; false for a task of another kind.
  virtual bool SameAs(const TTaskSession &other) const = 0;
  // Writes the settings section only: no backup, no recent-list entry.
  virtual void WriteToFile(const QString &fileName) const = 0;
  // Nothing worth saving: no file name and no real source or target folder.
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> CreateNew() const = 0;
  // Two lines: "From : ..." and "To : ...".
  virtual QString GetDescription() const = 0;

  // True without a file name; otherwise whether the settings differ from the file's.
  bool IsModified() const;
  // The file name, or the description for a task never saved or loaded.
  QString GetDisplayName() const;

  // The placeholder of the dialogs' folder boxes, which counts as no folder.
  static const QString SelectDirectoryText;

  TMruList RecentList;
  QString FileFilter;
  QString FileExt;
  QString KindName;
  QString FileName;

protected:
  TTaskSession() = default;

  // The absolute form of fileName, the one task files are read from.
  static QString AbsolutePath(const QString &fileName);
  // A value as it is written into a task file, such that reading gives it back: a
  // line break becomes one blank (CR LF as a pair), because a break would cut the
  // line and let the rest pose as keys or sections; a value with blanks at its ends
  // or enclosed in a pair of quotes is wrapped in double quotes, which the reader
  // drops again.
  static QString ProfileValue(const QString &text);
};
