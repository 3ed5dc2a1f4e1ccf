#include "web/WebAccounts.h"

#include "web/BasicAuth.h"

namespace qv {

namespace {

// One account: true when it decides the login (a match with a password).
bool tryAccount(const TUser& account, WebRole role, const QString& user, const QString& password,
                WebLoginResult& result) {
  // Both comparisons always run, so the time does not tell which part was wrong.
  const bool nameMatches = constantTimeEquals(account.Username, user);
  const bool passwordMatches = constantTimeEquals(account.Password, password);
  if (!nameMatches || !passwordMatches) return false;
  if (account.Password.isEmpty()) {
    result.refusedEmptyPassword = true;
    return false;
  }
  result.role = role;
  return true;
}

bool trySet(const WebAccountSet& set, const QString& user, const QString& password,
            WebLoginResult& result) {
  if (tryAccount(set.admin, WebRole::Admin, user, password, result)) return true;
  for (const TUser& account : set.standard)
    if (tryAccount(account, WebRole::Standard, user, password, result)) return true;
  return false;
}

}  // namespace

WebLoginResult checkWebLogin(const WebAccounts& accounts, const QString& user,
                             const QString& password) {
  WebLoginResult result;
  trySet(accounts.saved, user, password, result);
  return result;
}

}  // namespace qv
