// HTTPS: the server speaks only TLS with the certificate it is given, a client trusting the
// issuing CA is served, a plain-HTTP client gets nothing; the self-signed certificate is made
// once, kept readable by the user only and reused; unusable certificates are refused.
#include "web/WebCertificate.h"
#include "web/WebHttpServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <iostream>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "HttpTestClient.h"
#include "TestCa.h"

namespace {

using qvtest::httpRequest;
using qvtest::HttpOptions;
using qvtest::derFingerprint;
using qvtest::fileMode;
using qvtest::readFile;
using qvtest::TestCa;
using qvtest::writeFile;

std::string httpsUrl(int port, const std::string& target) {
  return "https://127.0.0.1:" + std::to_string(port) + target;
}

qv::WebHttpServer okServer() {
  return qv::WebHttpServer([](const qv::WebRequest& r) {
    qv::WebReply reply;
    reply.contentType = "text/plain";
    reply.body = QByteArray::fromStdString("ok " + r.path);
    return reply;
  });
}

TEST(WebTls, ServesOnlyTlsWithTheGivenCertificate) {
  TestCa ca;
  QString error;
  ASSERT_TRUE(ca.make(error)) << error.toStdString();
  const auto cert = qv::loadCertificateFiles(ca.path("server.pem"), ca.path("server.key"), &error);
  ASSERT_TRUE(cert) << error.toStdString();
  EXPECT_EQ(cert->fingerprint, derFingerprint(readFile(ca.path("server.pem"))));

  qv::WebHttpServer server([](const qv::WebRequest& r) {
    qv::WebReply reply;
    reply.contentType = "text/plain";
    reply.body = QByteArray::fromStdString("ok " + r.path);
    return reply;
  });
  const qv::WebHttpServer::Tls tls{cert->certificatePem, cert->keyPem};
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &tls)) << server.errorText().toStdString();
  EXPECT_TRUE(server.isTls());
  const int port = server.port();

  HttpOptions trusting;
  trusting.caFile = ca.path("ca.pem").toStdString();
  const auto served = httpRequest(httpsUrl(port, "/frame.jpg"), trusting);
  EXPECT_EQ(served.status, 200) << served.error;
  EXPECT_EQ(served.body, "ok /frame.jpg");

  // Without TLS there is no answer at all, and a client that does not trust the CA stops.
  HttpOptions quick;
  quick.timeout_ms = 5000;
  const auto plain = httpRequest("http://127.0.0.1:" + std::to_string(port) + "/frame.jpg", quick);
  EXPECT_EQ(plain.status, -1);
  EXPECT_TRUE(plain.body.empty());
  const auto untrusted = httpRequest(httpsUrl(port, "/frame.jpg"), quick);
  EXPECT_EQ(untrusted.status, -1);
  // The server goes on serving after both.
  EXPECT_EQ(httpRequest(httpsUrl(port, "/x"), trusting).status, 200);
}

// Whether gnutls-cli completes a handshake with the server when it offers only `priority`.
bool handshakes(int port, const QString& priority, QString& said) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("gnutls-cli"),
          {QStringLiteral("--insecure"), QStringLiteral("--priority"), priority,
           QStringLiteral("-p"), QString::number(port), QStringLiteral("127.0.0.1")});
  if (!p.waitForStarted(10000)) {
    said = QStringLiteral("gnutls-cli (gnutls-bin) did not start");
    return false;
  }
  p.closeWriteChannel();  // nothing to send: it quits after the handshake
  if (!p.waitForFinished(30000)) p.kill();
  said = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
         said.contains(QStringLiteral("Handshake was completed"));
}

// Only TLS 1.2 and 1.3 with AEAD ciphers: a client offering an older protocol version or a CBC
// suite gets no connection, whatever it would accept.
TEST(WebTls, OnlyModernProtocolsAndAeadCiphers) {
  TestCa ca;
  QString error;
  ASSERT_TRUE(ca.make(error)) << error.toStdString();
  const auto cert = qv::loadCertificateFiles(ca.path("server.pem"), ca.path("server.key"), &error);
  ASSERT_TRUE(cert) << error.toStdString();
  qv::WebHttpServer server = okServer();
  const qv::WebHttpServer::Tls tls{cert->certificatePem, cert->keyPem};
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &tls)) << server.errorText().toStdString();
  // %COMPAT and +SHA1 so that the client itself would take what it offers.
  const QString legacy = QStringLiteral("NORMAL:%COMPAT:+SHA1:-VERS-ALL:");
  struct Case {
    const char* what;
    QString priority;
    bool accepted;
  } cases[] = {
      {"TLS 1.3", QStringLiteral("NORMAL:-VERS-ALL:+VERS-TLS1.3"), true},
      {"TLS 1.2 AES-GCM", QStringLiteral("NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM"), true},
      {"TLS 1.2 ChaCha20", QStringLiteral("NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+CHACHA20-POLY1305"), true},
      {"TLS 1.0", legacy + QStringLiteral("+VERS-TLS1.0"), false},
      {"TLS 1.1", legacy + QStringLiteral("+VERS-TLS1.1"), false},
      {"TLS 1.2 AES-CBC-SHA1",
       legacy + QStringLiteral("+VERS-TLS1.2:-CIPHER-ALL:+AES-128-CBC:+AES-256-CBC:-MAC-ALL:+SHA1"), false},
      {"TLS 1.2 AES-CBC-SHA256",
       legacy + QStringLiteral("+VERS-TLS1.2:-CIPHER-ALL:+AES-128-CBC:+AES-256-CBC:-MAC-ALL:+SHA256"), false},
  };
  for (const Case& c : cases) {
    QString said;
    EXPECT_EQ(handshakes(server.port(), c.priority, said), c.accepted) << c.what << "\n" << said.toStdString();
  }
  // sslscan's view of the same server (printed for the record).
  QProcess scan;
  scan.setProcessChannelMode(QProcess::MergedChannels);
  scan.start(QStringLiteral("sslscan"), {QStringLiteral("--no-colour"),
                                         QStringLiteral("127.0.0.1:%1").arg(server.port())});
  if (scan.waitForStarted(10000) && scan.waitForFinished(120000)) {
    const QString report = QString::fromUtf8(scan.readAll());
    std::cout << report.toStdString();
    for (const char* old : {"SSLv2     disabled", "SSLv3     disabled", "TLSv1.0   disabled",
                            "TLSv1.1   disabled"})
      EXPECT_TRUE(report.contains(QLatin1String(old))) << old;
    int suites = 0;
    for (const QString& line : report.split(u'\n')) {
      if (!line.startsWith(QLatin1String("Accepted")) && !line.startsWith(QLatin1String("Preferred")))
        continue;
      ++suites;
      EXPECT_TRUE(line.contains(QLatin1String("GCM")) || line.contains(QLatin1String("CHACHA20")))
          << line.toStdString();
    }
    EXPECT_GT(suites, 0);
  }
}

// A key file that other accounts may read is refused, with a reason that says so.
TEST(WebTls, KeyFileReadableByOthersIsRefused) {
  TestCa ca;
  QString error;
  ASSERT_TRUE(ca.make(error)) << error.toStdString();
  const QString key = ca.path("server.key");
  struct Case {
    mode_t mode;
    bool accepted;
  } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0644, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(key.toLocal8Bit().constData(), c.mode), 0);
    error.clear();
    const auto cert = qv::loadCertificateFiles(ca.path("server.pem"), key, &error);
    EXPECT_EQ(cert.has_value(), c.accepted) << std::oct << c.mode;
    if (!c.accepted) {
      EXPECT_TRUE(error.contains(QStringLiteral("can be read by other users"))) << error.toStdString();
    }
  }
}

TEST(WebTls, SelfSignedCertificateIsMadeOnceAndKeptPrivate) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("data"));
  const QString certPath = folder + QStringLiteral("/") + QString::fromLatin1(qv::kSelfSignedCertificateFile);
  const QString keyPath = folder + QStringLiteral("/") + QString::fromLatin1(qv::kSelfSignedKeyFile);
  QString error;
  bool made = false;
  const auto first = qv::selfSignedCertificateIn(folder, {QStringLiteral("localhost")},
                                                 {QStringLiteral("127.0.0.1"), QStringLiteral("::1")},
                                                 &made, &error);
  ASSERT_TRUE(first) << error.toStdString();
  EXPECT_TRUE(made);
  EXPECT_EQ(fileMode(keyPath), mode_t(0600));
  EXPECT_EQ(fileMode(certPath), mode_t(0600));
  EXPECT_EQ(first->fingerprint, derFingerprint(readFile(certPath)));
  EXPECT_EQ(first->fingerprint.size(), 32 * 3 - 1);

  // The next start keeps it.
  const auto second = qv::selfSignedCertificateIn(folder, {QStringLiteral("localhost")},
                                                  {QStringLiteral("127.0.0.1")}, &made, &error);
  ASSERT_TRUE(second);
  EXPECT_FALSE(made);
  EXPECT_EQ(second->fingerprint, first->fingerprint);
  EXPECT_EQ(second->keyPem, first->keyPem);

  // A browser that trusts exactly this certificate is served on the loopback address it names.
  qv::WebHttpServer server = okServer();
  const qv::WebHttpServer::Tls tls{second->certificatePem, second->keyPem};
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0, &tls)) << server.errorText().toStdString();
  HttpOptions trusting;
  trusting.caFile = certPath.toStdString();
  const auto served = httpRequest(httpsUrl(server.port(), "/test"), trusting);
  EXPECT_EQ(served.status, 200) << served.error;
  server.stop();

  // A damaged key is replaced by a new pair, again private.
  ASSERT_TRUE(writeFile(keyPath, "-----BEGIN PRIVATE KEY-----\ngarbage\n-----END PRIVATE KEY-----\n"));
  const auto third = qv::selfSignedCertificateIn(folder, {QStringLiteral("localhost")},
                                                 {QStringLiteral("127.0.0.1")}, &made, &error);
  ASSERT_TRUE(third);
  EXPECT_TRUE(made);
  EXPECT_NE(third->fingerprint, first->fingerprint);
  EXPECT_EQ(fileMode(keyPath), mode_t(0600));
  EXPECT_EQ(third->keyPem, readFile(keyPath));
}

TEST(WebTls, UnusableCertificatesAreRefused) {
  TestCa ca;
  QString error;
  ASSERT_TRUE(ca.make(error)) << error.toStdString();
  const QByteArray serverPem = readFile(ca.path("server.pem"));
  const QByteArray serverKey = readFile(ca.path("server.key"));
  const QByteArray caKey = readFile(ca.path("ca.key"));
  struct Case {
    const char* what;
    QByteArray cert, key;
  } cases[] = {
      {"garbage", "not a certificate", "not a key"},
      {"no key", serverPem, ""},
      {"another certificate's key", serverPem, caKey},
      {"key and certificate swapped", serverKey, serverPem},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(qv::checkCertificate(c.cert, c.key, &error)) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
  }
  EXPECT_FALSE(qv::loadCertificateFiles(ca.path("missing.pem"), ca.path("server.key"), &error));
  EXPECT_TRUE(qv::checkCertificate(serverPem, serverKey, &error)) << error.toStdString();
}

}  // namespace
