// The site in a real browser: tests/e2e/live_page.mjs drives Debian's headless Chromium
// (playwright-core, installed by tests/e2e/install.sh) against the real headless program, over
// HTTP and over HTTPS with a certificate from a CA the browser trusts.
#include "TestCa.h"
#include "WebProgramFixture.h"

#include <QDirIterator>
#include <QFileInfo>
#include <iostream>

namespace {


class WebBrowser : public qvtest::WebProgramTest {
protected:
  // Runs live_page.mjs against the program; `home` (when given) holds the browser's NSS
  // database.
  void runBrowser(const QString& scheme, const QString& home, QString& said);
  // Runs tests/e2e/`script` with the port and the administrator's login; its exit code.
  int runScript(const QString& script, QString& said);
};

int WebBrowser::runScript(const QString& script, QString& said) {
  const QString e2e = qvtest::sourceDir() + QStringLiteral("/tests/e2e");
  if (!QFileInfo::exists(e2e + QStringLiteral("/node_modules/playwright-core/package.json"))) {
    said = QStringLiteral("run tests/e2e/install.sh first");
    return -1;
  }
  QProcess node;
  node.setWorkingDirectory(e2e);
  node.setProcessChannelMode(QProcess::MergedChannels);
  node.start(QStringLiteral("node"), {script, QString::number(port), QStringLiteral("admin"),
                                      QStringLiteral("adminpw")});
  if (!node.waitForStarted(10000) || !node.waitForFinished(240000)) {
    node.kill();
    node.waitForFinished(5000);
  }
  said = QString::fromUtf8(node.readAll());
  return node.exitStatus() == QProcess::NormalExit ? node.exitCode() : -1;
}

void WebBrowser::runBrowser(const QString& scheme, const QString& home, QString& said) {
  WebBrowser& t = *this;
  const QString e2e = qvtest::sourceDir() + QStringLiteral("/tests/e2e");
  ASSERT_TRUE(QFileInfo::exists(e2e + QStringLiteral("/node_modules/playwright-core/package.json")))
      << "run tests/e2e/install.sh first";
  QProcess node;
  node.setWorkingDirectory(e2e);
  node.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QV_SCHEME"), scheme);
  if (!home.isEmpty()) env.insert(QStringLiteral("HOME"), home);
  node.setProcessEnvironment(env);
  node.start(QStringLiteral("node"), {QStringLiteral("live_page.mjs"), QString::number(port),
                                      QStringLiteral("admin"), QStringLiteral("adminpw")});
  ASSERT_TRUE(node.waitForStarted(10000));
  ASSERT_TRUE(node.waitForFinished(120000));
  said = QString::fromUtf8(node.readAll());
  EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(node.exitCode(), 0) << said.toStdString() << t.output().toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("picture reloads resumed after refused loads"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("monitoring link toggled twice"))) << said.toStdString();
  EXPECT_TRUE(t.output().contains(QStringLiteral("Monitoring is started on camera Yard")));
  EXPECT_TRUE(t.output().contains(QStringLiteral("Monitoring is stopped on camera Yard")));
}

bool runCertutil(const QStringList& args, QString& error) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("certutil"), args);
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    error = QStringLiteral("certutil (libnss3-tools): ") + QString::fromUtf8(p.readAll()) + p.errorString();
    return false;
  }
  return true;
}

TEST_F(WebBrowser, BrowserLogsInWatchesAndSwitchesMonitoring) {
  writeSettings({});
  startProgram({camerasFile()});
  ASSERT_TRUE(server.control(QStringLiteral("scene=box")));
  QString said;
  runBrowser(QStringLiteral("http"), QString(), said);
  endProgram();
}

// Another site, while the owner is logged in, sends the owner's browser to the commands in
// every way a page can: nothing changes and nothing is logged; the owner's own page still
// commands afterwards.
TEST_F(WebBrowser, ForgedRequestsFromAnotherSiteChangeNothing) {
  writeSettings({});
  startProgram({camerasFile()});
  QString said;
  const int code = runScript(QStringLiteral("forged_requests.mjs"), said);
  EXPECT_EQ(code, 0) << said.toStdString() << output().toStdString();
  std::cout << said.toStdString();  // the matrix, for the record
  const QStringList vectors = {QStringLiteral("navigation"), QStringLiteral("img"),
                               QStringLiteral("GET form"), QStringLiteral("POST form"),
                               QStringLiteral("fetch no-cors")};
  for (const QString& v : vectors)
    for (const char* c : {"/monitoring", "/recording"})
      EXPECT_TRUE(said.contains(QStringLiteral("forged: %1 %2 ").arg(v, QLatin1String(c))))
          << v.toStdString() << c << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("acted=yes"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("owner's link still works"))) << said.toStdString();
  // The owner's two clicks, and nothing else, switched monitoring; recording never started.
  EXPECT_EQ(output().count(QStringLiteral("Monitoring is started on camera Yard")), 1) << output().toStdString();
  EXPECT_EQ(output().count(QStringLiteral("Monitoring is stopped on camera Yard")), 1) << output().toStdString();
  QDirIterator files(out, QDir::Files, QDirIterator::Subdirectories);
  EXPECT_FALSE(files.hasNext()) << "a recording was made: " << files.next().toStdString();
  endProgram();
}

// The user's own certificate, issued by a CA the browser trusts (a test CA in the NSS database
// of the browser's home): the page, the live picture and the commands over TLS, with no
// certificate error ignored.
TEST_F(WebBrowser, BrowserOverTlsTrustingTheIssuingCa) {
  qvtest::TestCa ca;
  QString error;
  ASSERT_TRUE(ca.make(error)) << error.toStdString();
  const QString home = tmp.filePath(QStringLiteral("browser-home"));
  const QString nssdb = home + QStringLiteral("/.pki/nssdb");
  ASSERT_TRUE(QDir().mkpath(nssdb));
  const QString db = QStringLiteral("sql:") + nssdb;
  ASSERT_TRUE(runCertutil({QStringLiteral("-N"), QStringLiteral("-d"), db,
                           QStringLiteral("--empty-password")}, error)) << error.toStdString();
  ASSERT_TRUE(runCertutil({QStringLiteral("-A"), QStringLiteral("-d"), db, QStringLiteral("-n"),
                           QStringLiteral("Quorvex Test CA"), QStringLiteral("-t"), QStringLiteral("C,,"),
                           QStringLiteral("-i"), ca.path("ca.pem")}, error)) << error.toStdString();

  writeSettings({});
  enableHttps(ca.path("server.pem"), ca.path("server.key"));
  caFile = ca.path("ca.pem").toStdString();
  startProgram({camerasFile()});
  ASSERT_TRUE(server.control(QStringLiteral("scene=box")));
  QString said;
  runBrowser(QStringLiteral("https"), home, said);
  EXPECT_TRUE(said.contains(QStringLiteral("certificate issued by Quorvex Test CA"))) << said.toStdString();
  EXPECT_TRUE(output().contains(QStringLiteral("The SHA-256 fingerprint of the web access certificate is ") +
                                qvtest::derFingerprint(qvtest::readFile(ca.path("server.pem")))))
      << output().toStdString();
  endProgram();
}

}  // namespace
