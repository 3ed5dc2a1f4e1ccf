/*
 * Implements the Change Port dialog. "Default" fills in 8099. OK parses the edit: a bad value is
 * reported through the replaceable error box and leaves the dialog open, while a good one is
 * stored, sets Tag to 1 and accepts. ask() builds a dialog, pre-fills the current port and runs it
 * modally, returning the stored port only when Tag is 1, so Cancel or closing the window gives
 * nullopt. showEvent resets Tag and the stored port on each show.
 */
#include "ui/routing/TWebAccessPortChanger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/startup/Translation.h"

namespace qv {

namespace {
constexpr int kDefaultPort = 8099;

// A function-local static shared by every dialog, so setErrorBox changes it for all of them and
// not for one instance.
std::function<void(QWidget*, const QString&)>& errorBox() {
  static std::function<void(QWidget*, const QString&)> box = [](QWidget* parent,
                                                                const QString& text) {
    QMessageBox::critical(parent, QString(), text);
  };
  return box;
}
}  // namespace

// An empty function restores the default critical box, so errorBox() is never empty when okClicked
// calls it.
void TWebAccessPortChanger::setErrorBox(std::function<void(QWidget*, const QString&)> box) {
  if (box)
    errorBox() = std::move(box);
  else
    errorBox() = [](QWidget* parent, const QString& text) {
      QMessageBox::critical(parent, QString(), text);
    };
}

TWebAccessPortChanger::TWebAccessPortChanger(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WebAccessPortChanger"));
  auto* layout = new QVBoxLayout(this);
  m_warning = new QLabel(this);
  m_warning->setWordWrap(true);
  layout->addWidget(m_warning);
  auto* row = new QHBoxLayout;
  m_portLabel = new QLabel(this);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QStringLiteral("PortEdit"));
  m_portLabel->setBuddy(m_edit);
  row->addWidget(m_portLabel);
  row->addWidget(m_edit, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  m_default = new QPushButton(this);
  m_ok = new QPushButton(this);
  m_cancel = new QPushButton(this);
  m_ok->setDefault(true);
  buttons->addWidget(m_default);
  buttons->addStretch(1);
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);

  connect(m_default, &QPushButton::clicked, this,
          [this] { m_edit->setText(QString::number(kDefaultPort)); });
  connect(m_ok, &QPushButton::clicked, this, &TWebAccessPortChanger::okClicked);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  translateCaptions();
}

void TWebAccessPortChanger::translateCaptions() {
  setWindowTitle(qv::tr(QStringLiteral("Change Port")));
  m_warning->setText(qv::tr(QStringLiteral("Warning! Make sure new port is not blocked by firewall "
                                       "and is not used by other applications.")));
  m_portLabel->setText(qv::tr(QStringLiteral("Port:")));
  m_default->setText(qv::tr(QStringLiteral("Default")));
  m_ok->setText(qv::tr(QStringLiteral("OK")));
  m_cancel->setText(qv::tr(QStringLiteral("Cancel")));
}

// Surrounding spaces are trimmed: " 8080 " gives 8080, while "0", "65536", "80a" and "" all give
// nullopt.
std::optional<int> TWebAccessPortChanger::parsePort(const QString& text) {
  bool ok = false;
  const int port = text.trimmed().toInt(&ok);
  // A TCP port; anything else would only fail later when the server binds it.
  if (!ok || port < 1 || port > 65535) return std::nullopt;
  return port;
}

void TWebAccessPortChanger::setPort(int port) { m_edit->setText(QString::number(port)); }

// Resets the result on each show so a dialog shown again does not still report an earlier OK.
void TWebAccessPortChanger::showEvent(QShowEvent* event) {
  Tag = 0;
  m_accepted.reset();
  translateCaptions();
  QDialog::showEvent(event);
}

void TWebAccessPortChanger::okClicked() {
  const std::optional<int> port = parsePort(m_edit->text());
  if (!port) {
    errorBox()(this, qv::tr(QStringLiteral("Incorrect numeric value. Please correct.")));
    return;
  }
  // Stored before accept() so ask() can read it after exec() returns.
  m_accepted = port;
  Tag = 1;
  accept();
}

std::optional<int> TWebAccessPortChanger::ask(int currentPort, QWidget* parent) {
  TWebAccessPortChanger dialog(parent);
  dialog.setPort(currentPort);
  dialog.exec();
  // Decides on Tag rather than on exec()'s return value; only okClicked sets Tag to 1.
  return dialog.Tag == 1 ? dialog.m_accepted : std::nullopt;
}

}  // namespace qv
