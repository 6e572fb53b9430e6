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
