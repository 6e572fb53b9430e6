#pragma once

#include "viewers/DBViewForm.h"

// Placeholder until the view is built: shows nothing.
class TAlterImageDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  using TDBViewForm::TDBViewForm;
  QString Caption() const override { return QStringLiteral("Image"); }
  // Whether the last load showed a picture.
  bool PictureLoaded() const { return false; }
};
