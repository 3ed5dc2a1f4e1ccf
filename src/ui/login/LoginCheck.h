#pragma once
// Which local role a typed user name and password give ("Switch User").
#include <QString>
#include <QVector>

#include "core/ModelTypes.h"

namespace qv {

// The login dialog's Tag values: 0 = exit, 1 = administrator, 2 = standard user.
enum class LoginOutcome { Exit = 0, Administrator = 1, Standard = 2 };

// User names are compared trimmed and without regard to case, passwords trimmed and exactly;
// the administrator first, then the standard accounts in order (the first match wins).
// `matched` is false when nothing matches.
struct LoginDecision {
  bool matched = false;
  LoginOutcome outcome = LoginOutcome::Exit;
};

LoginDecision checkLocalLogin(const TUser& admin, const QVector<TUser>& standard,
                              const QString& typedUser, const QString& typedPassword);

}  // namespace qv
