#pragma once
// What the demo stream script serves by default, read from the script itself: its default port
// is the one place that port is written, and the demo camera file has to agree with it.
#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace qvtest {

struct DemoStreamAddress {
  int port = 0;     // 0: the script names no default port
  QString address;  // the address ffmpeg listens on, with the default port filled in
};

inline DemoStreamAddress demoStreamAddress(const QString& scriptPath) {
  DemoStreamAddress result;
  QFile f(scriptPath);
  if (!f.open(QIODevice::ReadOnly)) return result;
  const QString script = QString::fromUtf8(f.readAll());
  const QRegularExpressionMatch port =
      QRegularExpression(QStringLiteral("^PORT=\"\\$\\{PORT:-(\\d{1,5})\\}\"$"),
                         QRegularExpression::MultilineOption)
          .match(script);
  const QRegularExpressionMatch listen =
      QRegularExpression(QStringLiteral("-listen 1 \"([^\"]+)\"")).match(script);
  if (!port.hasMatch() || !listen.hasMatch()) return result;
  result.port = port.captured(1).toInt();
  result.address = listen.captured(1).replace(QStringLiteral("${PORT}"), port.captured(1));
  return result;
}

}  // namespace qvtest
