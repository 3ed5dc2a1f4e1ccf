#pragma once
// The "Switch User" login dialog: user name, masked password, "OK" and "Exit". A wrong login
// warns and stays open (no retry limit); the result is the dialog's Tag.
#include <QDialog>
#include <QVector>

#include "core/ModelTypes.h"
#include "ui/login/LoginCheck.h"

class QLineEdit;
class QPushButton;

namespace qv {

class Prompt;

class TLoginForm : public QDialog {
  Q_OBJECT
public:
  TLoginForm(TUser admin, QVector<TUser> standard, Prompt& prompt, QWidget* parent = nullptr);

  // Shows the dialog modally and returns how it ended.
  static LoginOutcome ask(const TUser& admin, const QVector<TUser>& standard, Prompt& prompt,
                          QWidget* parent = nullptr);

  LoginOutcome outcome() const { return m_outcome; }
  QLineEdit* userEdit() const { return m_user; }
  QLineEdit* passwordEdit() const { return m_password; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* exitButton() const { return m_exit; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void okClicked();

  TUser m_admin;
  QVector<TUser> m_standard;
  Prompt& m_prompt;
  LoginOutcome m_outcome = LoginOutcome::Exit;
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_exit = nullptr;
};

}  // namespace qv
