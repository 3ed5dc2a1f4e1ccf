#include "ui/login/TLoginForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"

namespace qv {

TLoginForm::TLoginForm(TUser admin, QVector<TUser> standard, Prompt& prompt, QWidget* parent)
    : QDialog(parent),
      m_admin(std::move(admin)),
      m_standard(std::move(standard)),
      m_prompt(prompt) {
  setObjectName(QStringLiteral("TLoginForm"));
  setWindowTitle(qv::tr(QStringLiteral("Switch User")));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* intro =
      new QLabel(qv::tr(QStringLiteral("Please enter User name and Password to continue:")), this);
  intro->setObjectName(QStringLiteral("lblLoginIntro"));
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  m_user = new QLineEdit(this);
  m_user->setObjectName(QStringLiteral("editUserName"));
  m_password = new QLineEdit(this);
  m_password->setObjectName(QStringLiteral("editPassword"));
  m_password->setEchoMode(QLineEdit::Password);
  form->addRow(qv::tr(QStringLiteral("User Name:")), m_user);
  form->addRow(qv::tr(QStringLiteral("Password:")), m_password);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_ok = new QPushButton(qv::tr(QStringLiteral("OK")), this);
  m_ok->setObjectName(QStringLiteral("btnOk"));
  m_ok->setDefault(true);
  m_exit = new QPushButton(qv::tr(QStringLiteral("Exit")), this);
  m_exit->setObjectName(QStringLiteral("btnExit"));
  buttons->addWidget(m_ok);
  buttons->addWidget(m_exit);
  layout->addLayout(buttons);

  connect(m_ok, &QPushButton::clicked, this, &TLoginForm::okClicked);
  connect(m_exit, &QPushButton::clicked, this, [this] {
    m_outcome = LoginOutcome::Exit;
    reject();
  });
}

void TLoginForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_outcome = LoginOutcome::Exit;
  m_user->clear();
  m_password->clear();
  m_user->setFocus();
}

void TLoginForm::okClicked() {
  const LoginDecision d = checkLocalLogin(m_admin, m_standard, m_user->text(), m_password->text());
  if (!d.matched) {
    m_prompt.warn(qv::tr(QStringLiteral("Invalid username or password. Please try again.")));
    return;
  }
  m_outcome = d.outcome;
  accept();
}

LoginOutcome TLoginForm::ask(const TUser& admin, const QVector<TUser>& standard, Prompt& prompt,
                             QWidget* parent) {
  TLoginForm form(admin, standard, prompt, parent);
  form.exec();
  return form.outcome();
}

}  // namespace qv
