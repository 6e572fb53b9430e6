#pragma once

#include <QByteArray>

class QBuffer;

// Conversions between a binary field value (a byte array, null for no bytes) and
// the in-memory stream the hex views show. Passing no stream is a programming error.
QByteArray StreamToBytes(QBuffer *stream);
void BytesToStream(const QByteArray &bytes, QBuffer *stream);
