// Input: the Authorization header's value, then a NUL, then the /camera query (also read as a
// command link's query). The parsers must accept or refuse anything without crashing; what they
// accept must be consistent.
#include "web/BasicAuth.h"
#include "web/CameraQuery.h"
#include "web/WebAccounts.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view header = input.substr(0, nul);
  const std::string query(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

  if (const auto credentials = qv::parseBasicAuthorization(header)) {
    if (header.size() > qv::kMaxAuthorizationLength) std::abort();
    qv::WebAccounts accounts;
    accounts.saved.admin = {QStringLiteral("admin"), QStringLiteral("secret")};
    accounts.saved.standard = {{credentials->user, credentials->password},
                               {QStringLiteral("open"), QString()}};
    const qv::WebLoginResult r =
        qv::checkWebLogin(accounts, credentials->user, credentials->password);
    // The credentials name an account of their own: it logs in unless its password is empty.
    if (credentials->password.isEmpty() != (r.role == qv::WebRole::None)) std::abort();
    if (!qv::constantTimeEquals(credentials->user, credentials->user)) std::abort();
  }
  if (const auto id = qv::parseCameraQuery(query)) {
    // Only a sign and digits are accepted, and they name the number returned.
    const std::string rest = query.substr(3);
    if (rest.empty() || rest.find_first_not_of("+-0123456789") != std::string::npos) std::abort();
    if (std::strtoll(rest.c_str(), nullptr, 10) != *id) std::abort();
  }
  const qv::CommandQuery command = qv::parseCommandQuery(query);
  // A token is bounded and taken from the query as it stands.
  if (command.token.size() > qv::kMaxTokenLength) std::abort();
  if (!command.token.empty() && query.find("token=" + command.token) == std::string::npos)
    std::abort();
  return 0;
}
