#pragma once

#include "util/Exception.h"

// A failure reported by the ODBC driver or the driver manager. The message is the
// driver's own text (several diagnostic records joined by line breaks).
class EDatabaseError : public EGravelin {
public:
  explicit EDatabaseError(QString message, QString sqlState = QString(), int nativeError = 0)
      : EGravelin(std::move(message)), SqlState(std::move(sqlState)), NativeError(nativeError) {}
  QString SqlState;
  int NativeError;
};

// A write refused because the row no longer holds what was read: another user
// changed it since. The row can be read again to see what it holds now.
class ERowChangedError : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
};
