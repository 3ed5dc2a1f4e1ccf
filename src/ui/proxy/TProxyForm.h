#pragma once
// "Proxy Settings": the SOCKS proxy used for a camera's alert e-mail. The camera dialog loads it
// from and stores it into the camera's notification_PROXY* fields.
#include <QDialog>
#include <functional>
#include <optional>

#include "alerts/EmailSettings.h"
#include "core/Camera.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qv {

class TProxyForm : public QDialog {
  Q_OBJECT
public:
  explicit TProxyForm(QWidget* parent = nullptr);

  // Read the notification_PROXY* fields.
  void setValues(const EmailSettings& s);
  void setValues(const TCameraSettings& s);
  // Write the PROXY fields; false (the message shown) when a proxy is chosen and the port is not
  // a whole number 1..65535, and then nothing is written. With "Direct connection" the unused
  // port keeps its previous value when the field holds no valid port.
  bool values(EmailSettings& s) const;
  bool values(TCameraSettings& s) const;

  // The port field as a number, or nothing when it is not a whole number 1..65535.
  std::optional<int> port() const;

  // For tests: how the invalid-port message is shown (default: a warning box).
  void setMessageSink(std::function<void(const QString&)> sink);

  QComboBox* typeBox() const { return m_type; }
  QLineEdit* hostEdit() const { return m_host; }
  QLineEdit* portEdit() const { return m_port; }
  QCheckBox* loginBox() const { return m_login; }
  QLineEdit* userEdit() const { return m_user; }
  QLineEdit* passwordEdit() const { return m_password; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void retranslate();
  void updateEnabled();
  void reportBadPort() const;

  QComboBox* m_type = nullptr;
  QLabel* m_typeLabel = nullptr;
  QLabel* m_hostLabel = nullptr;
  QLabel* m_portLabel = nullptr;
  QLabel* m_userLabel = nullptr;
  QLabel* m_passwordLabel = nullptr;
  QLineEdit* m_host = nullptr;
  QLineEdit* m_port = nullptr;
  QCheckBox* m_login = nullptr;
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
  class QPushButton* m_ok = nullptr;
  std::function<void(const QString&)> m_sink;
};

}  // namespace qv
