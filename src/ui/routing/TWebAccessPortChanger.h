#pragma once
// The "Change Port" dialog: the web port, with "Default" (8099). OK accepts only a whole number
// from 1 to 65535; anything else shows the error and keeps the dialog open.
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class TWebAccessPortChanger : public QDialog {
  Q_OBJECT
public:
  explicit TWebAccessPortChanger(QWidget* parent = nullptr);

  // Shows the dialog modally with `currentPort`; the accepted port, or nullopt on Cancel.
  static std::optional<int> ask(int currentPort, QWidget* parent);

  // The edit's text as a port; nullopt when it is not a whole number in 1..65535.
  static std::optional<int> parsePort(const QString& text);

  void setPort(int port);
  int Tag = 0;  // 1 after a valid OK
  std::optional<int> acceptedPort() const { return m_accepted; }

  QLineEdit* portEdit() const { return m_edit; }
  QPushButton* defaultButton() const { return m_default; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }

  // The error box; tests replace it to see the text without a modal box.
  static void setErrorBox(std::function<void(QWidget*, const QString&)> box);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void okClicked();
  void translateCaptions();

  QLabel* m_warning = nullptr;
  QLabel* m_portLabel = nullptr;
  QLineEdit* m_edit = nullptr;
  QPushButton* m_default = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  std::optional<int> m_accepted;
};

}  // namespace qv
