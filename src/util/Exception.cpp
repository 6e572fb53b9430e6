#include "util/Exception.h"

QString ExceptionMessage(const std::exception &e) {
  if (auto *own = dynamic_cast<const EGravelin *>(&e))
    return own->Message();
  return QString::fromLocal8Bit(e.what());
}
