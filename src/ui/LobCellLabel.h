#pragma once

#include <QByteArray>
#include <QString>

// What a LOB cell of the grid says of its value, from the value's length and its
// first bytes only (the value itself is never read to draw a cell).
struct TLobCellLabel {
  QString Text;    // "PNG 5.1 MB", "PDF 312 KB", the first line of a text
  QString ToolTip; // the size in bytes and the kind of content
};

// length: -1 when not known; text: a character LOB (head is its text as UTF-8).
TLobCellLabel MakeLobCellLabel(const QByteArray &head, qint64 length, bool text);

// "812 bytes", "4.0 KB", "312 KB", "5.1 MB" (units of 1024).
QString ShortSize(qint64 bytes);

// The short name of the kind of content that begins with head ("PNG", "PDF",
// "XML", "JSON"…); empty for text without markup and for unknown bytes.
QString ContentKindName(const QByteArray &head);
