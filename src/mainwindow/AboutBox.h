#pragma once
// "About...": the application title in a large font, the version and the publisher's notice.
#include <QDialog>

#include "platform/Version.h"

namespace qv {

class AboutBox : public QDialog {
  Q_OBJECT
public:
  explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace qv
