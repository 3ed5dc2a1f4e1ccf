// The real `quorvex --headless` with web access on: login and the forced challenge, log-off,
// watch-only accounts, the commands, the pages, /frame.jpg following the camera, and HTTPS.
#include "WebProgramFixture.h"
#include "core/startup/Branding.h"
#include "TestCa.h"
#include "web/WebCertificate.h"

#include <sys/stat.h>

namespace {

using qvtest::Answer;
using qvtest::basicAuth;
using qvtest::httpRequest;
using qvtest::HttpOptions;
using qvtest::waitUntil;
using WebHeadless = qvtest::WebProgramTest;

bool isRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80; }

double meanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return -1;
  double sum = 0;
  for (int y = 0; y < a.height(); y += 4)
    for (int x = 0; x < a.width(); x += 4)
      sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
  return sum / ((a.height() / 4) * (a.width() / 4));
}

TEST_F(WebHeadless, LoginPagesCommandsAndTheLivePicture) {
  writeSettings({{QStringLiteral("viewer"), QStringLiteral("look")},
                 {QStringLiteral("open"), QString()}});
  startProgram({camerasFile()});

  // /test needs no login and tells the application title.
  Answer a = get("/test", nullptr);
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.type, "text/html; charset=utf-8");
  EXPECT_EQ(QString::fromStdString(a.body), qv::branding().applicationTitle);

  // The first login after start is served, and starts the browser's session.
  a = get("/");
  EXPECT_EQ(a.status, 302);
  EXPECT_EQ(a.location, "/camera?id=0");
  EXPECT_EQ(a.setCookie, "qvsession=" + cookie + "; Path=/; HttpOnly; SameSite=Strict");
  a = get("/camera?id=0");
  ASSERT_EQ(a.status, 200);
  std::string page = a.body;
  EXPECT_NE(a.body.find(">Start Monitoring</a>"), std::string::npos);
  EXPECT_NE(a.body.find(">Start Recording</a>"), std::string::npos);
  EXPECT_NE(a.body.find("<td class=\"headerapp\">Yard</td>"), std::string::npos);
  EXPECT_NE(a.body.find("<a href=\"/camera?id=0\">Yard</a> | "), std::string::npos);
  EXPECT_EQ(get("/camera?id=0", "admin:wrong").status, 401);
  EXPECT_EQ(get("/camera?id=0", "open:").status, 401);
  EXPECT_EQ(get("/camera?id=0", "open:").status, 401);
  EXPECT_EQ(get("/nothing").status, 404);
  EXPECT_EQ(get("/camera?id=zz").status, 500);
  EXPECT_EQ(get("/s.css").type, "text/css; charset=utf-8");

  // A standard user watches only.
  a = get("/camera?id=0", "viewer:look");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find("href=\"/monitoring\"></a>"), std::string::npos);
  EXPECT_NE(a.body.find("href=\"/recording\"></a>"), std::string::npos);
  for (const char* command : {"/monitoring", "/recording", "/left"})
    EXPECT_EQ(get(command, "viewer:look").status, 403) << command;

  // An id outside the list: no camera name, no labels, nothing to command.
  a = get("/camera?id=7");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find("<td class=\"headerapp\"></td>"), std::string::npos);
  EXPECT_EQ(a.body.find("Monitoring</a>"), std::string::npos);
  EXPECT_EQ(linkTo(a.body, "/monitoring"), "/monitoring");
  ASSERT_EQ(get("/camera?id=0").status, 200);

  // The live picture follows the scene.
  QImage before;
  ASSERT_TRUE(waitUntil([&] { before = frame(); return before.size() == QSize(320, 240); }, 20000))
      << output().toStdString();
  ASSERT_TRUE(server.control(QStringLiteral("scene=box")));
  QImage after;
  ASSERT_TRUE(waitUntil([&] { after = frame(); return meanDifference(before, after) > 3; }, 10000));
  EXPECT_FALSE(isRed(after.pixel(30, 30)));

  // Forged commands: no token, a wrong one, another camera, HEAD. Each gets the page back and
  // changes nothing.
  const std::string recordingLink = linkTo(page, "/recording");
  const std::string monitoringLink = linkTo(page, "/monitoring");
  ASSERT_NE(monitoringLink.find("token="), std::string::npos) << page;
  for (const std::string& forged :
       {std::string("/monitoring"), std::string("/recording?camera=0"),
        std::string("/monitoring?camera=0&token=") + std::string(32, 'f'),
        monitoringLink.substr(0, monitoringLink.size() - 1),
        std::string("/monitoring?camera=1") + monitoringLink.substr(monitoringLink.find('&'))}) {
    a = get(forged);
    EXPECT_EQ(a.status, 200) << forged;
    EXPECT_NE(a.body.find(">Start Monitoring</a>"), std::string::npos) << forged;
    EXPECT_NE(a.body.find(">Start Recording</a>"), std::string::npos) << forged;
  }
  HttpOptions head;
  head.method = "HEAD";
  head.headers = {basicAuth("admin:adminpw"), "Cookie: qvsession=" + cookie};
  EXPECT_EQ(httpRequest("http://127.0.0.1:" + std::to_string(port) + monitoringLink, head).status, 200);

  // Recording: the red dot; the label changes; stopping removes the dot.
  a = get(recordingLink);
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find(">Stop Recording</a>"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return isRed(frame().pixel(30, 30)); }, 10000));
  a = get(recordingLink);
  EXPECT_NE(a.body.find(">Start Recording</a>"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { QImage f = frame(); return !f.isNull() && !isRed(f.pixel(30, 30)); }, 10000));

  // Monitoring on and off, logged; nothing before this was.
  EXPECT_FALSE(output().contains(QStringLiteral("Monitoring is started"))) << output().toStdString();
  a = get(monitoringLink);
  EXPECT_NE(a.body.find(">Stop Monitoring</a>"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return output().contains(QStringLiteral("Monitoring is started on camera Yard")); }, 5000));
  a = get(monitoringLink);
  EXPECT_NE(a.body.find(">Start Monitoring</a>"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return output().contains(QStringLiteral("Monitoring is stopped on camera Yard")); }, 5000));

  // An arrow on a camera without PTZ: the page comes back after the move's wait.
  a = get(linkTo(page, "/up"));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(linkTo(a.body, "/up"), linkTo(page, "/up")) << "the session's page again";

  // Log-off: the short page, then one challenge despite the resent credentials.
  a = get("/logoff");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "<html>Logged out</html>");
  a = get("/camera?id=0");
  EXPECT_EQ(a.status, 401);
  EXPECT_EQ(a.realm, "Basic realm=\"mydomain\"");
  EXPECT_EQ(get("/camera?id=0").status, 200);

  EXPECT_EQ(output().count(QStringLiteral("an account without a password cannot log in")), 1)
      << output().toStdString();
  EXPECT_EQ(output().count(QStringLiteral("Web access: failed login from 127.0.0.1 as user \"open\"")), 2);
  EXPECT_EQ(output().count(QStringLiteral("Web access: failed login from 127.0.0.1 as user \"admin\"")), 1);
  EXPECT_FALSE(output().contains(QStringLiteral("adminpw")));
  endProgram();
}

TEST_F(WebHeadless, NoCamerasPage) {
  writeSettings({});
  startProgram({});
  Answer a = get("/");
  EXPECT_EQ(a.status, 302);
  EXPECT_EQ(a.location, "/camera?id=0");
  a = get("/camera?id=0");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find(">NO CAMERAS</td>"), std::string::npos);
  EXPECT_NE(a.body.find("<td class=\"headerapp\"></td>"), std::string::npos);
  EXPECT_EQ(linkTo(a.body, "/monitoring"), "/monitoring");
  // Before any frame: the placeholder picture.
  EXPECT_EQ(frame().size(), QSize(238, 94));
  endProgram();
}

// Two browsers: each has its own camera and picture, and a log-off ends only its own session.
TEST_F(WebHeadless, EachBrowserHasItsOwnSession) {
  writeSettings({{QStringLiteral("viewer"), QStringLiteral("look")}});
  startProgram({camerasFile()});
  ASSERT_EQ(get("/camera?id=0").status, 200);
  const std::string owner = cookie;
  cookie.clear();
  ASSERT_EQ(get("/camera?id=5", "viewer:look").status, 200);  // no such camera
  const std::string viewer = cookie;
  ASSERT_NE(owner, viewer);

  cookie = owner;
  QImage picture;
  ASSERT_TRUE(waitUntil([&] { picture = frame(); return picture.size() == QSize(320, 240); }, 20000))
      << output().toStdString();
  cookie = viewer;
  EXPECT_EQ(frame("viewer:look").size(), QSize(238, 94)) << "its own camera: none, the placeholder";
  // The viewer's choice did not move the owner's commands.
  cookie = owner;
  const std::string page = get("/camera").body;
  EXPECT_NE(page.find("<td class=\"headerapp\">Yard</td>"), std::string::npos);

  ASSERT_EQ(get("/logoff").status, 200);
  cookie = viewer;
  EXPECT_EQ(get("/frame.jpg", "viewer:look").status, 200) << "another session's log-off";
  cookie = owner;
  EXPECT_EQ(get("/frame.jpg").status, 401);
  EXPECT_EQ(get("/frame.jpg").status, 200);
  endProgram();
}

// Password guessing from one address is cut off after five tries, logged once, and nobody
// else is held up.
TEST_F(WebHeadless, GuessingIsRefusedPerAddress) {
  writeSettings({});
  startProgram({camerasFile()});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(get("/camera", "admin:guess", "127.0.0.2").status, 401) << i;
  Answer a = get("/camera", "admin:guess", "127.0.0.2");
  EXPECT_EQ(a.status, 429);
  EXPECT_EQ(a.retryAfter, "60");
  a = get("/camera", "admin:adminpw", "127.0.0.2");
  EXPECT_EQ(a.status, 429) << "not even the right password is looked at";
  EXPECT_EQ(get("/camera", "admin:adminpw", "127.0.0.3").status, 200);
  EXPECT_EQ(get("/camera", "admin:adminpw").status, 200);
  ASSERT_TRUE(waitUntil([&] {
    return output().contains(QStringLiteral("too many failed logins"));
  }, 5000));
  EXPECT_EQ(output().count(QStringLiteral(
                "Web access: too many failed logins from 127.0.0.2; refused for 60 s")), 1)
      << output().toStdString();
  EXPECT_EQ(output().count(QStringLiteral("Web access: failed login from 127.0.0.2 as user \"admin\"")), 5);
  EXPECT_FALSE(output().contains(QStringLiteral("guess")));
  endProgram();
}

// HTTPS on without a certificate of one's own: one is made at the first start, kept private
// beside the settings, its fingerprint logged, and reused at the next start; plain HTTP gets
// no answer.
TEST_F(WebHeadless, HttpsWithTheCertificateMadeAtFirstStart) {
  writeSettings({});
  enableHttps();
  const QString dataDir = program.dataDirectory();
  const QString certPath = dataDir + u'/' + QString::fromLatin1(qv::kSelfSignedCertificateFile);
  const QString keyPath = dataDir + u'/' + QString::fromLatin1(qv::kSelfSignedKeyFile);
  caFile = certPath.toStdString();  // the browser trusts exactly this certificate
  const QString cams = camerasFile();
  startProgram({cams});

  const QString fingerprint = qvtest::derFingerprint(qvtest::readFile(certPath));
  ASSERT_FALSE(fingerprint.isEmpty());
  EXPECT_EQ(qvtest::fileMode(certPath), mode_t(0600));
  EXPECT_EQ(qvtest::fileMode(keyPath), mode_t(0600));
  EXPECT_EQ(output().count(fingerprint), 1) << output().toStdString();
  EXPECT_TRUE(output().contains(QStringLiteral("A self-signed certificate was made for web access"))) << output().toStdString();

  Answer a = get("/test", nullptr);
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(QString::fromStdString(a.body), qv::branding().applicationTitle);
  a = get("/camera?id=0");
  EXPECT_EQ(a.status, 200);
  // The session cookie travels over TLS only.
  EXPECT_EQ(a.setCookie, "qvsession=" + cookie + "; Path=/; HttpOnly; SameSite=Strict; Secure");
  EXPECT_EQ(frame().isNull(), false);
  qvtest::HttpOptions quick;
  quick.timeout_ms = 5000;
  const auto plain = qvtest::httpRequest("http://127.0.0.1:" + std::to_string(port) + "/test", quick);
  EXPECT_EQ(plain.status, -1);
  endProgram();

  const QByteArray key = qvtest::readFile(keyPath);
  cookie.clear();
  startProgram({cams});
  EXPECT_EQ(qvtest::readFile(keyPath), key);
  EXPECT_EQ(get("/test", nullptr).status, 200);
  EXPECT_EQ(output().count(QStringLiteral("A self-signed certificate was made")), 1);
  EXPECT_TRUE(output().contains(
      QStringLiteral("The SHA-256 fingerprint of the web access certificate is ") + fingerprint))
      << output().toStdString();
  endProgram();
}

// A certificate of one's own that cannot be used: the server stays off and says why, rather
// than serving something else.
TEST_F(WebHeadless, HttpsWithAnUnusableCertificateDoesNotStart) {
  writeSettings({});
  const QString cert = tmp.filePath(QStringLiteral("mine.pem"));
  ASSERT_TRUE(qvtest::writeFile(cert, "not a certificate"));
  enableHttps(cert, cert);
  ASSERT_TRUE(program.start({camerasFile(), QStringLiteral("--headless")}));
  ASSERT_TRUE(program.waitForOutput(QStringLiteral("ERROR: The web server could not start on port"), 1, 30000))
      << output().toStdString();
  EXPECT_EQ(get("/test", nullptr).status, -1);
  EXPECT_FALSE(QFile::exists(program.dataDirectory() + u'/' + QString::fromLatin1(qv::kSelfSignedKeyFile)));
  endProgram();
}

// The user's own key file readable by other accounts: the server does not start over HTTPS
// (the key can no longer be trusted to be secret), and the log says why and how to mend it.
TEST_F(WebHeadless, HttpsWithAKeyOthersCanReadDoesNotStart) {
  qvtest::TestCa ca;
  QString error;
  ASSERT_TRUE(ca.make(error)) << error.toStdString();
  ASSERT_EQ(::chmod(ca.path("server.key").toLocal8Bit().constData(), 0644), 0);
  writeSettings({});
  enableHttps(ca.path("server.pem"), ca.path("server.key"));
  ASSERT_TRUE(program.start({camerasFile(), QStringLiteral("--headless")}));
  ASSERT_TRUE(program.waitForOutput(QStringLiteral("ERROR: The web server could not start on port"), 1, 30000))
      << output().toStdString();
  EXPECT_TRUE(output().contains(QStringLiteral("The key file ") + ca.path("server.key") +
                                QStringLiteral(" can be read by other users. Allow only its owner to read it")))
      << output().toStdString();
  caFile = ca.path("ca.pem").toStdString();
  EXPECT_EQ(get("/test", nullptr).status, -1);
  endProgram();
}

}  // namespace
