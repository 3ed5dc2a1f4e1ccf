#pragma once
// "Configure Codec...": the MPEG-4 quality of new recordings (quantiser 2 = best picture and
// largest files, 31 = smallest). Stored in the per-user configuration file; the recorder uses
// it from the next file on.
#include <QDialog>

class QPushButton;
class QSpinBox;

namespace qv {

class Prompt;
class UserRegistry;

class TCodecForm : public QDialog {
  Q_OBJECT
public:
  TCodecForm(UserRegistry& registry, Prompt& prompt, QWidget* parent = nullptr);

  // Shows the dialog modally; true when a value was stored.
  static bool configure(UserRegistry& registry, Prompt& prompt, QWidget* parent = nullptr);

  QSpinBox* quantiserSpin() const { return m_quantiser; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* defaultButton() const { return m_default; }

private:
  void okClicked();

  UserRegistry& m_registry;
  Prompt& m_prompt;
  QSpinBox* m_quantiser = nullptr;
  QPushButton* m_default = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
};

}  // namespace qv
