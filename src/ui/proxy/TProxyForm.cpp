/*
 * A modal dialog that edits the proxy type, host, port and login of either e-mail notification
 * settings or camera settings. Both setValues overloads go through loadInto, which relies only on
 * the notification_PROXY field names the two types share. values(TCameraSettings) routes through a
 * temporary EmailSettings, so port validation lives in one place. updateEnabled enables host, port
 * and the login box only for a proxy type, and the credentials only when login is also checked.
 * Texts come from retranslate, called at construction and at each showing. A bad port goes to the
 * message sink if one is set, otherwise to a warning box.
 */
#include "ui/proxy/TProxyForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/startup/Translation.h"

namespace qv {

namespace {
// Matches the three item texts set in retranslate.
constexpr int kTypeCount = 3;
constexpr int kHostMaxLength = 255;
constexpr int kTextMaxLength = 255;

template <typename Settings>
void loadInto(const Settings& s, QComboBox* type, QLineEdit* host, QLineEdit* port,
              QCheckBox* login, QLineEdit* user, QLineEdit* password) {
  const int t = int(s.notification_PROXYType);
  // A stored type outside 0..2, e.g. 5, shows as index 0, "Direct connection".
  type->setCurrentIndex(t >= 0 && t < kTypeCount ? t : 0);
  host->setText(s.notification_PROXYHost);
  port->setText(QString::number(s.notification_PROXYPort));
  login->setChecked(s.notification_PROXYAuthentication);
  user->setText(s.notification_PROXYUsername);
  password->setText(s.notification_PROXYPassword);
}
}  // namespace

TProxyForm::TProxyForm(QWidget* parent) : QDialog(parent) {
  setModal(true);
  m_typeLabel = new QLabel(this);
  m_type = new QComboBox(this);
  // Placeholder items; retranslate needs them to exist before it sets their texts.
  for (int i = 0; i < kTypeCount; ++i) m_type->addItem(QString());
  m_hostLabel = new QLabel(this);
  m_host = new QLineEdit(QStringLiteral("192.168.0.101"), this);
  m_host->setMaxLength(kHostMaxLength);
  m_portLabel = new QLabel(this);
  m_port = new QLineEdit(QStringLiteral("1080"), this);
  // Five digits still allow 99999; port() enforces the 1..65535 range.
  m_port->setMaxLength(5);
  m_login = new QCheckBox(this);
  m_userLabel = new QLabel(this);
  m_user = new QLineEdit(this);
  m_user->setMaxLength(kTextMaxLength);
  m_passwordLabel = new QLabel(this);
  m_password = new QLineEdit(this);
  m_password->setMaxLength(kTextMaxLength);
  m_password->setEchoMode(QLineEdit::Password);
  m_ok = new QPushButton(this);
  m_ok->setDefault(true);

  auto* form = new QFormLayout;
  form->addRow(m_typeLabel, m_type);
  form->addRow(m_hostLabel, m_host);
  form->addRow(m_portLabel, m_port);
  form->addRow(m_login);
  form->addRow(m_userLabel, m_user);
  form->addRow(m_passwordLabel, m_password);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  // Every type or login change re-runs updateEnabled, so the enabled fields track the choice.
  connect(m_type, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
  connect(m_login, &QCheckBox::toggled, this, [this] { updateEnabled(); });

  retranslate();
  m_type->setCurrentIndex(0);
  // Index 0 is direct, so host, port and credentials start disabled.
  updateEnabled();
}

void TProxyForm::setValues(const EmailSettings& s) {
  loadInto(s, m_type, m_host, m_port, m_login, m_user, m_password);
  updateEnabled();
}

void TProxyForm::setValues(const TCameraSettings& s) {
  loadInto(s, m_type, m_host, m_port, m_login, m_user, m_password);
  updateEnabled();
}

std::optional<int> TProxyForm::port() const {
  bool ok = false;
  // Example: " 8080 " gives 8080; "0", "65536" and "abc" all give nullopt.
  const int value = m_port->text().trimmed().toInt(&ok, 10);
  if (!ok || value < 1 || value > 65535) return std::nullopt;
  return value;
}

bool TProxyForm::values(EmailSettings& s) const {
  const std::optional<int> p = port();
  // Without a proxy the port field is disabled and unused: a bad stored value there must not
  // block saving the camera, so the previous value is kept.
  const bool direct = m_type->currentIndex() <= 0;
  if (!p && !direct) {
    reportBadPort();
    return false;
  }
  // max turns -1 into 0, so no negative type is stored.
  s.notification_PROXYType = std::max(0, m_type->currentIndex());
  s.notification_PROXYHost = m_host->text();
  // An invalid port under a direct connection leaves the caller's previous port untouched.
  if (p) s.notification_PROXYPort = *p;
  s.notification_PROXYAuthentication = m_login->isChecked();
  s.notification_PROXYUsername = m_user->text();
  s.notification_PROXYPassword = m_password->text();
  return true;
}

bool TProxyForm::values(TCameraSettings& s) const {
  EmailSettings e;
  // Seeding the camera's port lets it survive the round trip when the port is skipped.
  e.notification_PROXYPort = s.notification_PROXYPort;
  if (!values(e)) return false;
  s.notification_PROXYType = e.notification_PROXYType;
  s.notification_PROXYHost = e.notification_PROXYHost;
  s.notification_PROXYPort = qint32(e.notification_PROXYPort);
  s.notification_PROXYAuthentication = e.notification_PROXYAuthentication;
  s.notification_PROXYUsername = e.notification_PROXYUsername;
  s.notification_PROXYPassword = e.notification_PROXYPassword;
  return true;
}

void TProxyForm::setMessageSink(std::function<void(const QString&)> sink) {
  m_sink = std::move(sink);
}

void TProxyForm::reportBadPort() const {
  const QString text = qv::tr(QStringLiteral("Please enter a proxy port from 1 to 65535."));
  if (m_sink) {
    m_sink(text);
    return;
  }
  // QMessageBox needs a non-const parent, and this method is const.
  QMessageBox::warning(const_cast<TProxyForm*>(this), qv::tr(QStringLiteral("Proxy Settings")), text);
}

void TProxyForm::showEvent(QShowEvent* event) {
  // A language change takes effect at the next showing; the chosen type stays chosen.
  retranslate();
  QDialog::showEvent(event);
}

void TProxyForm::retranslate() {
  setWindowTitle(qv::tr(QStringLiteral("Proxy Settings")));
  m_typeLabel->setText(qv::tr(QStringLiteral("Connection type:")));
  // setItemText is bracketed by saving and restoring the selection, so relabelling keeps the
  // chosen type.
  const int selected = m_type->currentIndex();
  m_type->setItemText(0, qv::tr(QStringLiteral("Direct connection")));
  m_type->setItemText(1, qv::tr(QStringLiteral("Proxy Socks 4")));
  m_type->setItemText(2, qv::tr(QStringLiteral("Proxy Socks 5")));
  m_type->setCurrentIndex(selected);
  m_hostLabel->setText(qv::tr(QStringLiteral("Proxy Host:")));
  m_portLabel->setText(qv::tr(QStringLiteral("Proxy Port:")));
  m_login->setText(qv::tr(QStringLiteral("Login to proxy:")));
  m_userLabel->setText(qv::tr(QStringLiteral("User Name:")));
  m_passwordLabel->setText(qv::tr(QStringLiteral("Password:")));
  m_ok->setText(qv::tr(QStringLiteral("OK")));
}

void TProxyForm::updateEnabled() {
  const bool proxy = m_type->currentIndex() > 0;
  // The credentials need both a proxy type and the login box checked.
  const bool login = proxy && m_login->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(m_hostLabel), static_cast<QWidget*>(m_host),
                     static_cast<QWidget*>(m_portLabel), static_cast<QWidget*>(m_port),
                     static_cast<QWidget*>(m_login)})
    w->setEnabled(proxy);
  for (QWidget* w : {static_cast<QWidget*>(m_userLabel), static_cast<QWidget*>(m_user),
                     static_cast<QWidget*>(m_passwordLabel), static_cast<QWidget*>(m_password)})
    w->setEnabled(login);
}

}  // namespace qv
