#pragma once

#include <QString>

class QIODevice;
class QWidget;
class TFieldLink;

// Writes the link's whole value into device a piece at a time, for a view that
// needs the value in a file of its own. From the second piece on a progress bar
// with Cancel shows over parent; it is application-modal, so the window keeps
// painting but takes no other input until the value is there. Answers false when
// the user cancelled (the device then holds only the pieces read until then: the
// caller removes it). The data layer's errors are raised.
bool SaveValueWithProgress(const TFieldLink &link, QIODevice &device, QWidget *parent, const QString &label);
