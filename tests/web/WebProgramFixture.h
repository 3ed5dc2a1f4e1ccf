/*
 * Starts a real headless program for web tests and talks to it as a browser would. SetUp starts
 * the fixture picture server, creates the output directory and picks a free port. Tests then call
 * writeSettings, and enableHttps when needed, before startProgram, which returns once /test
 * answers. get() sends each request with a Basic login and the session cookie kept from earlier
 * answers, so successive calls act as one browser. Clearing or swapping `cookie` acts as another
 * browser, and `scheme` with `caFile` switches requests to HTTPS.
 */
#pragma once
// The real `quorvex --headless` prepared by a test: a fixture camera, settings with web access
// on a free port, an administrator and the given standard accounts.
#include "FixtureServers.h"
#include "ProgramProcess.h"
#include "core/CamerasFile.h"
#include "core/SettingsStore.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>

#include "HttpTestClient.h"
#include "core/startup/Branding.h"
#include "platform/AppPaths.h"

#include <QSettings>

namespace qvtest {

// Listening on port 0 lets the system choose a port, and the probe closes it on return. The result
// is 0 when listening fails, which SetUp rejects.
inline int freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

struct Answer {
  // Stays -1 when no HTTP answer came, for example when the server is off or refused TLS. Tests
  // check for exactly that.
  int status = -1;
  std::string body;
  std::string realm;
  std::string type;
  std::string location;
  std::string retryAfter;
  std::string setCookie;
};

class WebProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(server.start({QStringLiteral("--scene"), QStringLiteral("static"),
                              QStringLiteral("--fps"), QStringLiteral("10")}))
        << server.errorText().toStdString();
    out = tmp.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    port = freePort();
    ASSERT_GT(port, 0);
  }
  void writeSettings(const QVector<qv::TUser>& standard) {
    qv::TGlobalSettings s = qv::defaultGlobalSettings(0);
    s.WebAccess_AllowAccessFromLAN = true;
    s.WebAccess_Port = port;
    // get() and frame() log in with these credentials by default.
    s.AdminUser = {QStringLiteral("admin"), QStringLiteral("adminpw")};
    s.LimitedUsers = standard;
    s.AutoDeleteOldRecordings = false;
    const QString dataDir = program.dataDirectory();
    ASSERT_TRUE(QDir().mkpath(dataDir));
    qv::SettingsStore store(dataDir);
    ASSERT_TRUE(store.writeSettings(s));
  }

  // HTTPS on in the per-user configuration, with the user's own certificate when named.
  void enableHttps(const QString& certificateFile = {}, const QString& keyFile = {}) {
    const QString dir = tmp.filePath(QStringLiteral("config/Tandrel"));
    ASSERT_TRUE(QDir().mkpath(dir));
    QSettings user(dir + u'/' + qv::titleFileName(qv::branding().applicationTitle) +
                       QStringLiteral(".conf"),
                   QSettings::IniFormat);
    user.setValue(QStringLiteral("WebAccess_Https"), true);
    if (!certificateFile.isEmpty()) {
      user.setValue(QStringLiteral("WebAccess_CertificateFile"), certificateFile);
      user.setValue(QStringLiteral("WebAccess_KeyFile"), keyFile);
    }
    user.sync();
    ASSERT_EQ(user.status(), QSettings::NoError);
    scheme = "https";
  }

  QString camerasFile() {
    qv::CameraRecord rec = fixtureStreamCamera(out, server.port());
    // Recording, snapshots and scheduled monitoring are off, so nothing is recorded or monitored
    // until a web command switches it. The path is empty if the file could not be written.
    rec.settings.recording_RecordVideo = false;
    rec.settings.recording_TakeSnapshots = false;
    rec.settings.scheduler_MonitoringEnabled = false;
    const QString path = tmp.filePath(QStringLiteral("yard.cams"));
    return writeCamerasFile(path, {rec}) ? path : QString();
  }

  void startProgram(const QStringList& args) {
    ASSERT_TRUE(program.start(args + QStringList{QStringLiteral("--headless")}));
    // /test needs no login, so polling it waits for the server without starting a session.
    ASSERT_TRUE(waitUntil([&] { return get("/test", nullptr).status == 200; }, 30000))
        << output().toStdString();
  }

  // A request of the browser whose session cookie is `cookie` (kept from the answers, as a
  // browser keeps it), from `sourceAddress` (a loopback address) when given.
  Answer get(const std::string& target, const char* login = "admin:adminpw",
             const std::string& sourceAddress = {}) {
    HttpOptions o;
    o.caFile = caFile;
    o.sourceAddress = sourceAddress;
    if (login) o.headers.push_back(basicAuth(login));
    if (!cookie.empty()) o.headers.push_back("Cookie: qvsession=" + cookie);
    const HttpAnswer r = httpRequest(scheme + "://127.0.0.1:" + std::to_string(port) + target, o);
    Answer a;
    if (r.status < 0) return a;
    a.status = r.status;
    a.body = r.body;
    a.realm = r.header("WWW-Authenticate");
    a.type = r.header("Content-Type");
    a.location = r.header("Location");
    a.retryAfter = r.header("Retry-After");
    const std::string set = a.setCookie = r.header("Set-Cookie");
    // Only a Set-Cookie that begins with "qvsession=" replaces the kept cookie. For
    // "qvsession=ab12; Path=/", substr(10, 14 - 10) gives "ab12".
    if (set.rfind("qvsession=", 0) == 0) cookie = set.substr(10, set.find(';') - 10);
    return a;
  }

  // The target of the page's link to `path` ("/monitoring"), as a browser follows it.
  static std::string linkTo(const std::string& page, const std::string& path) {
    const std::string start = "href=\"" + path;
    const std::size_t at = page.find(start);
    if (at == std::string::npos) return {};
    // Position at + 6 is just past `href="`, and `end` is the closing quote. Decoding "&amp;"
    // turns href="/monitoring?camera=0&amp;token=x" into "/monitoring?camera=0&token=x".
    const std::size_t end = page.find('"', at + 6);
    std::string link = page.substr(at + 6, end - at - 6);
    for (std::size_t amp; (amp = link.find("&amp;")) != std::string::npos;) link.replace(amp, 5, "&");
    return link;
  }

  QImage frame(const char* login = "admin:adminpw") {
    const Answer a = get("/frame.jpg?id=1476475488", login);
    // A null image means a non-200 answer or a body that is not a JPEG. Tests poll with it until a
    // picture arrives.
    return a.status == 200 ? QImage::fromData(QByteArray::fromStdString(a.body), "JPEG") : QImage();
  }

  QString output() { return program.output(); }

  void endProgram() { EXPECT_TRUE(program.terminate()) << output().toStdString(); }

  QTemporaryDir tmp;
  qvtest::MjpegServer server;
  ProgramProcess program{tmp.path()};
  QString out;
  int port = 0;
  // enableHttps sets this to "https".
  std::string scheme = "http";
  std::string caFile;  // https: the CA the requests trust
  std::string cookie;  // the session cookie the "browser" holds
};

}  // namespace qvtest
