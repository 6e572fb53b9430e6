#pragma once

#include <QString>

// The path of "config.ini" in the application data folder (the folder is created
// when missing and possible; a folder that cannot be made raises nothing here, so a
// run that reads no settings never needs it).
QString ConfigIniPath();

// Settings kept in "config.ini".
class TGravelinSettings {
public:
  // Whether the export dialog offers the LOB value itself as a source of names.
  static bool UseLobValueAsName;
  // Whether the field editor opens a large object on the view its content calls
  // for (PDF, XML, HTML, JSON, text, picture, rich text); off, the field's kind
  // alone chooses (text for character LOBs, hex for binary ones).
  static bool FirstViewFromContent;
  // Whether the XML view writes an edited document with the layout it was read with
  // (indentation, quotes, references, the end of the text); off, compact.
  static bool XmlKeepLayout;

  // Reads "config.ini" when it exists; a missing or garbled file leaves the defaults.
  static void Load();
  // Writes the settings, creating the file and its folder when missing; raises
  // EGravelin when the folder can be neither found nor made.
  static void Save();
};
