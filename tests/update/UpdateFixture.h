#pragma once
// The publisher's update server for the tests: update_server.py over HTTPS with a certificate
// from a test CA, serving files the test writes, logging every request it gets.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "../web/TestCa.h"

namespace qvtest {

// Runs the event loop until `done` holds or a generous deadline passes (a hang guard, not a
// speed check).
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

inline QString sha256Hex(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A port on which nobody listens.
inline int closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

class UpdateServer {
public:
  ~UpdateServer() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }

  bool start(QString& error) {
    if (!m_ca.make(error)) return false;
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(QV_SOURCE_DIR "/tests/update/update_server.py"),
                     QStringLiteral("--cert"), m_ca.path("server.pem"), QStringLiteral("--key"),
                     m_ca.path("server.key"), QStringLiteral("--root"), m_root.path()});
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
      m_process.waitForReadyRead(100);
      out += m_process.readAllStandardOutput();
      const qsizetype at = out.indexOf("PORT ");
      if (at >= 0 && out.indexOf('\n', at) > at) {
        m_port = out.mid(at + 5, out.indexOf('\n', at) - at - 5).trimmed().toInt();
        return m_port > 0;
      }
    }
    error = QString::fromLocal8Bit(m_process.readAllStandardError());
    return false;
  }

  QString caFile() const { return m_ca.path("ca.pem"); }
  QString url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(path);
  }
  int port() const { return m_port; }
  void put(const QString& name, const QByteArray& bytes) const {
    writeFile(m_root.filePath(name), bytes);
  }
  // Lets /hold/ requests through.
  void release() const { put(QStringLiteral("release"), "1"); }
  QStringList requests() const {
    return QString::fromUtf8(readFile(m_root.filePath(QStringLiteral("requests.log"))))
        .split(u'\n', Qt::SkipEmptyParts);
  }

  // An update page with the given fields, written as the tag form.
  static QByteArray page(const QList<std::pair<QString, QString>>& fields) {
    QByteArray out = "<html><body>\n";
    for (const auto& [name, value] : fields)
      out += QStringLiteral("<%1>%2</%1>\n").arg(name, value).toUtf8();
    return out + "</body></html>\n";
  }

private:
  TestCa m_ca;
  QTemporaryDir m_root;
  QProcess m_process;
  int m_port = 0;
};

}  // namespace qvtest
