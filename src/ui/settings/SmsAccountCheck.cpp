/*
 * Calls CheckSMSAccount with the user and key as UTF-16 strings and a 256-unit, space-filled reply
 * buffer. Success is a return of exactly 1, and the trimmed reply text becomes the diagnostic.
 */
#include "ui/settings/SmsAccountCheck.h"

#include <string>
#include <vector>

#include "alerts/SmsRelay.h"

namespace qv {

bool checkTextMagicAccount(const QString& user, const QString& apiKey, QString* diagnostic) {
  constexpr int kLength = 256;
  std::vector<char16_t> buffer(kLength, u' ');
  const std::u16string u = user.toStdU16String();
  const std::u16string k = apiKey.toStdU16String();
  const unsigned char r = CheckSMSAccount(u.c_str(), k.c_str(), buffer.data(), kLength);
  if (diagnostic) *diagnostic = readNulTerminated(buffer.data()).trimmed();
  return r == 1;
}

}  // namespace qv
