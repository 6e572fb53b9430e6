#pragma once

#include "viewers/DBViewForm.h"

// Placeholder until the view is built: shows nothing.
class TExtDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  using TDBViewForm::TDBViewForm;
  QString Caption() const override { return QStringLiteral("Open With"); }
};
