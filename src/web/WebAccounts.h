#pragma once
// The accounts the web checks, and the decision which one a login names.
#include <QVector>
#include <optional>

#include "core/ModelTypes.h"

namespace qv {

struct WebAccountSet {
  TUser admin;
  QVector<TUser> standard;
};

// The saved accounts only: what is typed in the settings dialog counts once it is saved.
struct WebAccounts {
  WebAccountSet saved;
};

enum class WebRole { None, Admin, Standard };

struct WebLoginResult {
  WebRole role = WebRole::None;
  // The name and password matched an account whose password is empty: refused, because a site
  // reachable from the Internet must not open without a password.
  bool refusedEmptyPassword = false;
};

// Exact, case-sensitive comparison in the order admin, standard accounts; the first match
// decides. Secrets compared in constant time.
WebLoginResult checkWebLogin(const WebAccounts& accounts, const QString& user,
                             const QString& password);

}  // namespace qv
