#include "setup/discovery/SsdpSearch.h"

#include "platform/Version.h"
#include "setup/discovery/UdpSocket.h"

#include <QSet>
#include <chrono>

namespace qv {

QByteArray ssdpSearchRequest(const QByteArray& searchTarget, int mxSeconds) {
  return "M-SEARCH * HTTP/1.1\r\n"
         "HOST: 239.255.255.250:1900\r\n"
         "MAN: \"ssdp:discover\"\r\n"
         "MX: " +
         QByteArray::number(qBound(1, mxSeconds, 5)) +
         "\r\n"
         "ST: " +
         searchTarget +
         "\r\n"
         "USER-AGENT: Linux UPnP/1.1 Quorvex/" + QByteArray(kProgramVersion) + "\r\n\r\n";
}

std::optional<SsdpAnswer> parseSsdpAnswer(const QByteArray& datagram) {
  const QList<QByteArray> lines = datagram.split('\n');
  if (lines.isEmpty() || !lines.first().trimmed().toUpper().startsWith("HTTP/1.1 200"))
    return std::nullopt;
  SsdpAnswer answer;
  int seen = 0;
  for (const QByteArray& raw : lines) {
    if (++seen > 64) break;  // no real answer has more header lines
    const qsizetype colon = raw.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = raw.left(colon).trimmed().toUpper();
    const QString value = QString::fromUtf8(raw.mid(colon + 1).trimmed()).left(2048);
    if (name == "LOCATION") answer.location = value;
    else if (name == "USN") answer.usn = value;
    else if (name == "ST") answer.st = value;
  }
  if (!answer.location.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
    return std::nullopt;
  return answer;
}

QList<SsdpAnswer> collectSsdpAnswers(UdpSocket& socket, const SsdpSearchOptions& options,
                                     const std::function<bool()>& aborted) {
  QList<SsdpAnswer> found;
  QSet<QString> keys;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, options.listenMs));
  UdpSocket::Datagram datagram;
  for (int replies = 0; replies < 4096 && found.size() < kMaxSsdpDevices; ++replies) {
    if (!socket.receive(&datagram, deadline, aborted)) break;
    const std::optional<SsdpAnswer> answer = parseSsdpAnswer(datagram.data);
    if (!answer) continue;
    const QString key = answer->usn.isEmpty() ? answer->location : answer->usn;
    if (keys.contains(key)) continue;
    keys.insert(key);
    found.append(*answer);
  }
  return found;
}

}  // namespace qv
