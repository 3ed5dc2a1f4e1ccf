// Composes addresses from arbitrary pieces (six fields split at NUL bytes) and checks the
// properties the camera relies on.
#include "setup/IPCamAddress.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QList<QByteArray> fields =
      QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
  auto field = [&](int i) { return i < fields.size() ? QString::fromUtf8(fields.at(i)) : QString(); };
  const qv::IPCamAddressParts parts{field(0), field(1), field(2), field(3), field(4), field(5)};

  for (auto rule : {qv::IPCamSuffixRule::Dialog, qv::IPCamSuffixRule::Connection}) {
    const QString url = qv::GetFinalIPCamURL(parts, rule);
    const QString shown = qv::GetFinalIPCamURL(parts, rule, qv::IPCamPasswordForm::Masked);
    // No prefix or no host: no address. (The other way round does not hold: an address made
    // only of credential placeholders composes to nothing when the credentials are empty.)
    if ((parts.prefix.isEmpty() || parts.host.isEmpty()) && !(url.isEmpty() && shown.isEmpty())) abort();
    // Placeholders are replaced in the prefix too; a plain prefix starts the address unchanged.
    if (!url.isEmpty() && !parts.prefix.contains(QLatin1Char('[')) && !url.startsWith(parts.prefix))
      abort();
    // Whatever the credentials hold, they add no raw reserved characters to the address: with
    // credentials replaced by plain letters the address differs only inside encoded runs.
    qv::IPCamAddressParts plain = parts;
    plain.userName = QStringLiteral("U");
    plain.password = QStringLiteral("P");
    const QString reference = qv::GetFinalIPCamURL(plain, rule);
    if (url.count(QLatin1Char('@')) != reference.count(QLatin1Char('@'))) abort();
    // (The dialog looks at the composed start, which a placeholder in the prefix may change.)
    if (rule == qv::IPCamSuffixRule::Connection &&
        url.count(QLatin1Char('>')) != reference.count(QLatin1Char('>')))
      abort();
    if (url.count(QLatin1Char('/')) != reference.count(QLatin1Char('/'))) abort();
  }
  const qv::IPCamConnection c = qv::ipCamConnection(parts, true);
  if (c.hasCredentials == parts.userName.isEmpty()) abort();
  return 0;
}
