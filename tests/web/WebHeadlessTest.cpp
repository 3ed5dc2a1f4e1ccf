// The real `quorvex --headless` with web access on: login and the forced challenge, log-off,
// watch-only accounts, the commands, the pages, /frame.jpg following the camera, and HTTPS.
#include "WebProgramFixture.h"
#include "core/startup/Branding.h"
#include "TestCa.h"
#include "web/WebCertificate.h"

namespace {

using qvtest::Answer;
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

  // The first login after start is refused once.
  a = get("/camera?id=0");
  EXPECT_EQ(a.status, 401);
  EXPECT_EQ(a.realm, "Basic realm=\"mydomain\"");
  EXPECT_EQ(a.body, "401 Authorization Required");
  a = get("/");
  EXPECT_EQ(a.status, 302);
  EXPECT_EQ(a.location, "/camera?id=0");
  a = get("/camera?id=0");
  ASSERT_EQ(a.status, 200);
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

  // An id outside the list: no camera name, no labels; commands are not found.
  a = get("/camera?id=7");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find("<td class=\"headerapp\"></td>"), std::string::npos);
  EXPECT_EQ(a.body.find("Monitoring</a>"), std::string::npos);
  EXPECT_EQ(get("/monitoring").status, 404);
  ASSERT_EQ(get("/camera?id=0").status, 200);

  // The live picture follows the scene.
  QImage before;
  ASSERT_TRUE(waitUntil([&] { before = frame(); return before.size() == QSize(320, 240); }, 20000))
      << output().toStdString();
  ASSERT_TRUE(server.control(QStringLiteral("scene=box")));
  QImage after;
  ASSERT_TRUE(waitUntil([&] { after = frame(); return meanDifference(before, after) > 3; }, 10000));
  EXPECT_FALSE(isRed(after.pixel(30, 30)));

  // Recording: the red dot; the label changes; stopping removes the dot.
  a = get("/recording");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find(">Stop Recording</a>"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return isRed(frame().pixel(30, 30)); }, 10000));
  a = get("/recording");
  EXPECT_NE(a.body.find(">Start Recording</a>"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { QImage f = frame(); return !f.isNull() && !isRed(f.pixel(30, 30)); }, 10000));

  // Monitoring on and off, logged.
  a = get("/monitoring");
  EXPECT_NE(a.body.find(">Stop Monitoring</a>"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return output().contains(QStringLiteral("Monitoring is started on camera Yard")); }, 5000));
  a = get("/monitoring");
  EXPECT_NE(a.body.find(">Start Monitoring</a>"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return output().contains(QStringLiteral("Monitoring is stopped on camera Yard")); }, 5000));

  // An arrow on a camera without PTZ: the page comes back after the move's wait.
  a = get("/up");
  EXPECT_EQ(a.status, 200);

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
  EXPECT_FALSE(output().contains(QStringLiteral("adminpw")));
  endProgram();
}

TEST_F(WebHeadless, NoCamerasPage) {
  writeSettings({});
  startProgram({});
  EXPECT_EQ(get("/camera?id=0").status, 401);
  Answer a = get("/");
  EXPECT_EQ(a.status, 302);
  EXPECT_EQ(a.location, "/camera?id=0");
  a = get("/camera?id=0");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.body.find(">NO CAMERAS</td>"), std::string::npos);
  EXPECT_NE(a.body.find("<td class=\"headerapp\"></td>"), std::string::npos);
  EXPECT_EQ(get("/monitoring").status, 404);
  // Before any frame: the placeholder picture.
  EXPECT_EQ(frame().size(), QSize(238, 94));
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
  EXPECT_EQ(get("/camera?id=0").status, 401);  // the challenge every start begins with
  EXPECT_EQ(get("/camera?id=0").status, 200);
  EXPECT_EQ(frame().isNull(), false);
  qvtest::HttpOptions quick;
  quick.timeout_ms = 5000;
  const auto plain = qvtest::httpRequest("http://127.0.0.1:" + std::to_string(port) + "/test", quick);
  EXPECT_EQ(plain.status, -1);
  endProgram();

  const QByteArray key = qvtest::readFile(keyPath);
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

}  // namespace
