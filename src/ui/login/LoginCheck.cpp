#include "ui/login/LoginCheck.h"

namespace qv {

namespace {
bool matches(const TUser& account, const QString& user, const QString& password) {
  return account.Username.trimmed().toLower() == user && account.Password.trimmed() == password;
}
}  // namespace

LoginDecision checkLocalLogin(const TUser& admin, const QVector<TUser>& standard,
                              const QString& typedUser, const QString& typedPassword) {
  const QString user = typedUser.trimmed().toLower();
  const QString password = typedPassword.trimmed();
  if (matches(admin, user, password)) return {true, LoginOutcome::Administrator};
  for (const TUser& account : standard)
    if (matches(account, user, password)) return {true, LoginOutcome::Standard};
  return {};
}

}  // namespace qv
