// HTTPS: the server speaks only TLS with the certificate it is given, a client trusting the
// issuing CA is served, a plain-HTTP client gets nothing; the self-signed certificate is made
// once, kept readable by the user only and reused; unusable certificates are refused.
#include "web/WebCertificate.h"
#include "web/WebHttpServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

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
