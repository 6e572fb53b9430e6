#pragma once

#include <QString>
#include <QStringList>

class QMimeType;
class TDesktopHandlers;

// The file formats that the desktop can open, one entry per file extension:
// the type's description + " (" + extension + ")", by extension.
class TFileFormatList {
public:
  // Every extension of the MIME database whose type has a description and a
  // program that opens it.
  static QStringList Build(const TDesktopHandlers &handlers);
  // The extension of an entry: from its last "." up to its last character (the
  // closing parenthesis), not including that.
  static QString ExtensionOf(const QString &entry);
  // The type of files with that extension (".txt"); invalid when none is known.
  static QMimeType FileType(const QString &extension);

  // The list built once and kept for the rest of the run; empty until then.
  static const QStringList &Shared();
  static bool SharedBuilt();
  // Builds the shared list (the desktop's own handlers) unless it was built.
  static const QStringList &BuildShared();
};
