// The real `quorvex --headless` with four cameras on one MJPEG fixture stream that is cut twice
// for 45 s: first while a scheduled and a manual recording run, then during an alert recording.
// Every camera must be back within one reconnection tick of the stream's return, the recordings
// must go on in new files that all play, monitoring must stay as it was, and the resumed alert
// recording must end with its continuation. The shutdown lists the recordings it closes.
#include "FixtureServers.h"
#include "MediaProbe.h"
#include "ProgramProcess.h"
#include "core/CamerasFile.h"
#include "core/GlobalSettings.h"
#include "core/SettingsStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <functional>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>
#include <map>
#include <memory>

namespace {

constexpr int kOutage_sec = 45;
constexpr int kTick_sec = 10;
// The log's times are whole seconds; a local stream needs well under a second to show a picture.
constexpr int kBackSlack_sec = 2;
constexpr int kContinuation_sec = 10;

const QStringList kTitles = {QStringLiteral("Watch"), QStringLiteral("Sched"),
                             QStringLiteral("Hand"), QStringLiteral("Alert")};

int freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// The program's output as lines, each stamped with the moment the test first saw it.
class LogWatch {
public:
  explicit LogWatch(qvtest::ProgramProcess& program) : m_program(program) { m_clock.start(); }

  qint64 nowMs() const { return m_clock.elapsed(); }

  void poll() {
    const QString all = m_program.output();
    for (;;) {
      const qsizetype end = all.indexOf(u'\n', m_pos);
      if (end < 0) break;
      m_lines.push_back({m_clock.elapsed(), all.mid(m_pos, end - m_pos)});
      m_pos = end + 1;
    }
  }

  int count(const QString& part) {
    poll();
    int n = 0;
    for (const auto& l : m_lines) n += l.text.contains(part) ? 1 : 0;
    return n;
  }

  bool waitFor(const QString& part, int times, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (count(part) < times && t.elapsed() < timeoutMs) QThread::msleep(50);
    return count(part) >= times;
  }

  // The n-th (1-based) line holding `part`: when the test saw it and the time the line carries.
  struct Seen {
    qint64 seenMs = -1;
    QDateTime logged;
  };
  Seen nth(const QString& part, int n) {
    poll();
    for (const auto& l : m_lines) {
      if (!l.text.contains(part) || --n > 0) continue;
      return {l.ms, QDateTime::fromString(l.text.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    }
    return {};
  }

private:
  struct Line {
    qint64 ms;
    QString text;
  };
  qvtest::ProgramProcess& m_program;
  QElapsedTimer m_clock;
  qsizetype m_pos = 0;
  std::vector<Line> m_lines;
};

class OutageProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(server.start({QStringLiteral("--scene"), QStringLiteral("static"),
                              QStringLiteral("--fps"), QStringLiteral("10")}))
        << server.errorText().toStdString();
    out = tmp.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    webPort = freePort();
    ASSERT_GT(webPort, 0);
  }

  // Web access on, so that the test can press a camera's record button as a user would.
  void writeSettings() {
    qv::TGlobalSettings s = qv::defaultGlobalSettings(0);
    s.WebAccess_AllowAccessFromLAN = true;
    s.WebAccess_Port = webPort;
    s.AdminUser = {QStringLiteral("admin"), QStringLiteral("adminpw")};
    s.AutoDeleteOldRecordings = false;
    ASSERT_TRUE(QDir().mkpath(program.dataDirectory()));
    ASSERT_TRUE(qv::SettingsStore(program.dataDirectory()).writeSettings(s));
  }

  std::vector<qv::CameraRecord> cameras() const {
    std::vector<qv::CameraRecord> list;
    for (int i = 0; i < kTitles.size(); ++i) {
      qv::CameraRecord rec = qvtest::fixtureStreamCamera(out, server.port(), kTitles[i]);
      qv::TCameraSettings& c = rec.settings;
      c.recording_RecordVideo = kTitles[i] == u"Alert";
      c.recording_ContinueVideoRecordingAfterLastMotion_sec = kContinuation_sec;
      c.recording_TakeSnapshots = false;
      c.notification_SendToEmail = false;
      c.notification_SendSMS = false;
      // Watch and Alert are monitored by their schedule; Sched records by its own.
      c.scheduler_MonitoringEnabled = kTitles[i] == u"Watch" || kTitles[i] == u"Alert";
      if (kTitles[i] == u"Sched") {
        c.scheduler_RecordingEnabled = true;
        c.scheduler_RecordingTasks = c.scheduler_MonitoringTasks;
      }
      rec.gridColumn = i % 2;
      rec.gridRow = i / 2;
      list.push_back(rec);
    }
    return list;
  }

  // GET on the program's web site as the administrator; the status code, -1 on no answer.
  // A request of one browser: its session cookie is kept, and a camera command follows the
  // link of the page last shown (a command acts only with its session's token).
  int web(const QString& path) {
    QString target = path;
    if (path == u"/recording") {
      const qsizetype at = webPage.indexOf("href=\"/recording?");
      if (at < 0) return -1;
      const qsizetype end = webPage.indexOf('"', at + 6);
      target = QString::fromUtf8(webPage.mid(at + 6, end - at - 6))
                   .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    QNetworkAccessManager net;
    QNetworkRequest request{
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(webPort).arg(target))};
    request.setRawHeader("Authorization", "Basic " + QByteArray("admin:adminpw").toBase64());
    if (!webCookie.isEmpty()) request.setRawHeader("Cookie", webCookie);
    std::unique_ptr<QNetworkReply> reply(net.get(request));
    QElapsedTimer t;
    t.start();
    while (!reply->isFinished() && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!reply->isFinished()) return -1;
    const QByteArray cookie = reply->rawHeader("Set-Cookie");
    if (!cookie.isEmpty()) webCookie = cookie.split(';').first();
    webPage = reply->readAll();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }

  // Cuts the stream for kOutage_sec; returns the wall-clock moment and the watch time of its
  // return. `during` runs right after the cut.
  std::pair<QDateTime, qint64> outage(LogWatch& log, const std::function<void()>& during) {
    // Every failed attempt logs the loss again: count from here.
    std::map<QString, int> losses;
    for (const QString& t : kTitles)
      losses[t] = log.count(QStringLiteral("CONNECTION ERROR: Device is lost: ") + t);
    const qint64 cutMs = log.nowMs();
    EXPECT_TRUE(server.control(QStringLiteral("fault=drop")));
    lossLines = losses;
    for (const QString& t : kTitles)
      EXPECT_TRUE(log.waitFor(QStringLiteral("CONNECTION ERROR: Device is lost: ") + t,
                              losses[t] + 1, 40000))
          << t.toStdString() << program.output().toStdString();
    if (during) during();
    const qint64 left = cutMs + kOutage_sec * 1000 - log.nowMs();
    if (left > 0) QThread::msleep(quint64(left));
    const QDateTime returned = QDateTime::currentDateTime();
    const qint64 returnedMs = log.nowMs();
    EXPECT_TRUE(server.control(QStringLiteral("fault=none")));
    return {returned, returnedMs};
  }

  // Every camera shows pictures again within one tick of `returned`; records the figures.
  void expectBack(LogWatch& log, int round, const QDateTime& returned, qint64 returnedMs) {
    for (const QString& t : kTitles) {
      const QString line = QStringLiteral("Connected successfully! ") + t;
      ASSERT_TRUE(log.waitFor(line, round, (kTick_sec + 20) * 1000))
          << t.toStdString() << " is not back\n" << program.output().toStdString();
      const LogWatch::Seen back = log.nth(line, round);
      ASSERT_TRUE(back.logged.isValid());
      // The log's second is truncated: the picture came at most a second after it says.
      const qint64 backSec = returned.secsTo(back.logged);
      EXPECT_LE(backSec, kTick_sec + kBackSlack_sec) << t.toStdString() << " round " << round;
      // The reconnection timer runs from the loss; the tick that brought the picture back is
      // the last one before it. What follows that tick is the time to connect and decode.
      const LogWatch::Seen lost =
          log.nth(QStringLiteral("CONNECTION ERROR: Device is lost: ") + t, lossLines[t] + 1);
      const qint64 sinceTick = (back.seenMs - lost.seenMs) % (kTick_sec * 1000);
      figures[t].push_back({back.seenMs - returnedMs, sinceTick});
    }
  }

  QTemporaryDir tmp;
  qvtest::MjpegServer server;
  qvtest::ProgramProcess program{tmp.path()};
  QString out;
  int webPort = 0;
  QByteArray webCookie, webPage;  // the browser's session cookie and the page it shows
  std::map<QString, int> lossLines;  // loss lines of each camera before the current outage
  // Per camera and outage: stream back -> first picture, and the part after the tick.
  std::map<QString, std::vector<std::pair<qint64, qint64>>> figures;
};

TEST_F(OutageProgram, CamerasComeBackWithTheirRecordingsAfterTwoOutages) {
  writeSettings();
  const QString cams = tmp.filePath(QStringLiteral("four.cams"));
  ASSERT_TRUE(qvtest::writeCamerasFile(cams, cameras(), 2, 2));
  ASSERT_TRUE(program.start({cams, QStringLiteral("--headless")}));
  LogWatch log(program);

  ASSERT_TRUE(log.waitFor(QStringLiteral("Video recording is started on camera Sched"), 1, 30000))
      << program.output().toStdString();
  ASSERT_TRUE(log.waitFor(QStringLiteral("Monitoring is started on camera Watch"), 1, 10000));
  ASSERT_TRUE(log.waitFor(QStringLiteral("Monitoring is started on camera Alert"), 1, 10000));
  // The record button of camera 2 (Hand) on the web page.
  ASSERT_TRUE(qvtest::waitUntil([&] { return web(QStringLiteral("/camera?id=2")) == 200; }, 20000))
      << program.output().toStdString();
  ASSERT_EQ(web(QStringLiteral("/recording")), 200);
  ASSERT_TRUE(log.waitFor(QStringLiteral("Video recording is started on camera Hand"), 1, 10000))
      << program.output().toStdString();
  QThread::sleep(3);

  // 1: a scheduled and a manual recording, two monitored cameras.
  auto [returned1, returned1Ms] = outage(log, {});
  expectBack(log, 1, returned1, returned1Ms);
  for (const QString& t : {QStringLiteral("Sched"), QStringLiteral("Hand")})
    EXPECT_TRUE(log.waitFor(QStringLiteral("Video recording is started on camera ") + t, 2, 10000))
        << t.toStdString() << " did not resume recording";
  EXPECT_EQ(log.count(QStringLiteral("Video recording is started on camera Alert")), 0)
      << "no motion, no alert";

  // 2: motion starts an alert recording; the stream is cut while it runs and the scene is
  // still when it returns.
  ASSERT_TRUE(server.control(QStringLiteral("scene=box")));
  ASSERT_TRUE(log.waitFor(QStringLiteral("Video recording is started on camera Alert"), 1, 20000))
      << program.output().toStdString();
  QThread::sleep(3);
  auto [returned2, returned2Ms] =
      outage(log, [&] { EXPECT_TRUE(server.control(QStringLiteral("scene=static"))); });
  expectBack(log, 2, returned2, returned2Ms);
  for (const QString& t : {QStringLiteral("Sched"), QStringLiteral("Hand"), QStringLiteral("Alert")})
    EXPECT_TRUE(log.waitFor(QStringLiteral("Video recording is started on camera ") + t,
                            t == u"Alert" ? 2 : 3, 10000))
        << t.toStdString() << " did not resume recording";

  // The resumed alert recording ends with its continuation (the file before the cut was
  // completed at the loss).
  const QString alertDone = QStringLiteral("Video recording is complete on camera Alert");
  ASSERT_TRUE(log.waitFor(alertDone, 2, (kContinuation_sec + 15) * 1000))
      << "the resumed alert recording does not end\n" << program.output().toStdString();
  const LogWatch::Seen resumed = log.nth(QStringLiteral("Video recording is started on camera Alert"), 2);
  const LogWatch::Seen ended = log.nth(alertDone, 2);
  const qint64 lasted = resumed.logged.secsTo(ended.logged);
  EXPECT_GE(lasted, kContinuation_sec - 1);
  EXPECT_LE(lasted, kContinuation_sec + 3);
  QThread::sleep(2);

  // Monitoring went through both outages untouched.
  EXPECT_EQ(log.count(QStringLiteral("Monitoring is started on camera")), 2);
  EXPECT_EQ(log.count(QStringLiteral("Monitoring is stopped on camera")), 0);

  EXPECT_TRUE(program.terminate()) << program.output().toStdString();

  // The shutdown lists each recording it closes (the scheduled and the manual one still run)
  // and "Stopped" ends the log.
  const QString all = program.output();
  const qsizetype shutting = all.indexOf(QStringLiteral(" Shutting down\n"));
  ASSERT_GE(shutting, 0) << all.toStdString();
  for (const QString& t : {QStringLiteral("Sched"), QStringLiteral("Hand")})
    EXPECT_GT(all.lastIndexOf(QStringLiteral("Video recording is complete on camera ") + t +
                              QStringLiteral(". Output file: ")),
              shutting)
        << t.toStdString() << "'s recording closed at shutdown is not listed";
  EXPECT_TRUE(all.trimmed().endsWith(QStringLiteral(" Stopped"))) << all.right(2000).toStdString();

  // One file per stretch of pictures, each complete and playable.
  const std::map<QString, int> expected = {{QStringLiteral("Sched_rec_"), 3},
                                           {QStringLiteral("Hand_rec_"), 3},
                                           {QStringLiteral("Alert_alert_"), 2}};
  const QStringList videos = QDir(out).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name);
  for (const auto& [prefix, n] : expected)
    EXPECT_EQ(videos.filter(QRegularExpression(QStringLiteral("^") + prefix + QStringLiteral("\\d{6}\\.avi$"))).size(), n)
        << prefix.toStdString() << ": " << videos.join(u' ').toStdString();
  EXPECT_EQ(videos.size(), 8) << videos.join(u' ').toStdString();
  for (const QString& v : videos) {
    const qvtest::ProbeResult probe = qvtest::probeMedia(QDir(out).filePath(v));
    EXPECT_TRUE(probe.opened) << v.toStdString() << probe.errorOutput.toStdString();
    EXPECT_EQ(probe.video.width, 320) << v.toStdString();
    EXPECT_GE(probe.video.decodedFrames, 3) << v.toStdString();
    // Every frame the header counts decodes, except the empty chunks the muxer writes for
    // frame slots a loaded machine skipped.
    EXPECT_LE(probe.video.decodedFrames, probe.video.headerFrames) << v.toStdString();
    EXPECT_GE(probe.video.decodedFrames * 10, probe.video.headerFrames * 9) << v.toStdString();
  }

  // The figures: from the stream's return to the camera's first picture, as the test saw it.
  const std::map<QString, const char*> what = {{QStringLiteral("Watch"), "monitoring"},
                                               {QStringLiteral("Sched"), "scheduled recording"},
                                               {QStringLiteral("Hand"), "manual recording"},
                                               {QStringLiteral("Alert"), "monitoring, then alert recording"}};
  for (const auto& [title, ms] : figures) {
    std::cout << "[ figure ] " << what.at(title) << " (" << title.toStdString()
              << "): stream back -> pictures after";
    for (const auto& [total, afterTick] : ms)
      std::cout << ' ' << total << " ms (" << afterTick << " ms after the tick)";
    std::cout << '\n';
  }
}

}  // namespace
