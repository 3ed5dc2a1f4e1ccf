// The real `quorvex --headless` against the MJPEG fixture: monitoring by schedule, alert
// recordings and snapshots on disk, a stream drop during a recording, SIGTERM; SIGHUP and a
// repeated SIGTERM during a recording; the journal's priorities; a start without cameras; .cams
// files replacing the stored cameras; --version; and the windowed program where no display can
// be opened.
#include "FixtureServers.h"
#include "ProgramProcess.h"
#include "MediaProbe.h"
#include "core/CamerasFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

using qvtest::waitUntil;

class HeadlessProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(server.start({QStringLiteral("--scene"), QStringLiteral("box"),
                              QStringLiteral("--fps"), QStringLiteral("10")}))
        << server.errorText().toStdString();
    out = tmp.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
  }

  // A camera on the fixture, monitored by a schedule around now, recording and snapping on motion.
  qv::CameraRecord fixtureCamera() const {
    qv::CameraRecord rec = qvtest::fixtureStreamCamera(out, server.port());
    qv::TCameraSettings& c = rec.settings;
    c.recording_RecordVideo = true;
    c.recording_ContinueVideoRecordingAfterLastMotion_sec = 2;
    c.recording_TakeSnapshots = true;
    c.recording_TakeSnapshotsInterval_sec = 1;
    c.recording_DurationOfCapture_sec = 2;
    return rec;
  }

  QString output() { return program.output(); }
  int count(const QString& part) { return program.count(part); }

  QStringList files(const QString& pattern) const {
    return QDir(out).entryList({pattern}, QDir::Files, QDir::Name);
  }

  QTemporaryDir tmp;
  qvtest::MjpegServer server;
  qvtest::ProgramProcess program{tmp.path()};
  QString out;
};

TEST_F(HeadlessProgram, AlarmsRecordAcrossADropAndSigtermLeavesCompleteFiles) {
  const qv::CameraRecord camera = fixtureCamera();
  const QString cams = tmp.filePath(QStringLiteral("yard.cams"));
  ASSERT_TRUE(qvtest::writeCamerasFile(cams, {camera}));
  ASSERT_TRUE(program.start({cams, QStringLiteral("--headless")}));

  // The schedule switches monitoring on; the moving box raises the alarm.
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("Video recording is started on camera Yard")) >= 1; }, 30000))
      << output().toStdString();
  EXPECT_GE(count(QStringLiteral("Monitoring is started on camera Yard")), 1);
  EXPECT_GE(count(QStringLiteral("ALARM on camera Yard: Recording video")), 1);
  ASSERT_TRUE(waitUntil([&] { return files(QStringLiteral("*.jpg")).size() >= 2; }, 15000));
  QThread::sleep(2);

  // The camera goes away during the recording and comes back: recording resumes in a new file.
  ASSERT_TRUE(server.control(QStringLiteral("fault=drop")));
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("CONNECTION ERROR: Device is lost: Yard")) >= 1; }, 40000))
      << output().toStdString();
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("Video recording is complete on camera Yard")) >= 1; }, 10000));
  ASSERT_TRUE(server.control(QStringLiteral("fault=none")));
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("Video recording is started on camera Yard")) >= 2; }, 30000))
      << output().toStdString();
  QThread::sleep(2);

  EXPECT_TRUE(program.terminate()) << output().toStdString();

  const QRegularExpression name(QStringLiteral("^Yard_alert_\\d{6}\\.(avi|jpg)$"));
  const QStringList videos = files(QStringLiteral("*.avi"));
  ASSERT_GE(videos.size(), 2) << "one file before the drop, one after";
  for (const QString& v : videos) {
    EXPECT_TRUE(name.match(v).hasMatch()) << v.toStdString();
    const qvtest::ProbeResult probe = qvtest::probeMedia(QDir(out).filePath(v));
    EXPECT_TRUE(probe.opened) << v.toStdString() << probe.errorOutput.toStdString();
    EXPECT_EQ(probe.video.width, 320);
    EXPECT_GT(probe.video.decodedFrames, 3) << v.toStdString();
    // Every frame the header counts decodes, except the empty chunks the AVI muxer writes for
    // frame slots a loaded machine skipped (players repeat the previous picture there).
    EXPECT_LE(probe.video.decodedFrames, probe.video.headerFrames) << v.toStdString();
    EXPECT_GE(probe.video.decodedFrames * 10, probe.video.headerFrames * 9) << v.toStdString();
  }
  for (const QString& j : files(QStringLiteral("*.jpg"))) {
    EXPECT_TRUE(name.match(j).hasMatch()) << j.toStdString();
    EXPECT_EQ(QImage(QDir(out).filePath(j)).size(), QSize(320, 240)) << j.toStdString();
  }

  // The camera file written at shutdown reads back equal.
  QFile written(tmp.filePath(QStringLiteral("data/Quorvex/cameras.dat")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const qv::CamerasDecodeResult back = qv::decodeCamerasFile(written.readAll(), out);
  ASSERT_TRUE(back.complete);
  ASSERT_EQ(back.cameras.size(), 1u);
  EXPECT_TRUE(back.cameras[0].settings == camera.settings);
  EXPECT_EQ(back.cameras[0].gridColumn, 0);
  EXPECT_EQ(back.grid, qv::equalGrid(1, 1));
  EXPECT_TRUE(output().contains(QStringLiteral("Program is started and configured")));
}

TEST_F(HeadlessProgram, StartMonitoringOptionGuardsWithoutSchedule) {
  qv::CameraRecord camera = fixtureCamera();
  camera.settings.scheduler_MonitoringEnabled = false;
  camera.settings.recording_RecordVideo = false;
  const QString cams = tmp.filePath(QStringLiteral("yard.cams"));
  ASSERT_TRUE(qvtest::writeCamerasFile(cams, {camera}));
  ASSERT_TRUE(program.start({cams, QStringLiteral("--headless"), QStringLiteral("--start-monitoring=3")}));
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("Monitoring on all cameras will begin in 3 seconds.")) == 1; }, 15000))
      << output().toStdString();
  ASSERT_TRUE(waitUntil([&] { return files(QStringLiteral("Yard_alert_*.jpg")).size() >= 1; }, 20000))
      << output().toStdString();
  EXPECT_EQ(count(QStringLiteral("Monitoring is started on camera Yard")), 1);
  EXPECT_TRUE(program.terminate()) << output().toStdString();
}

// True when the AVI file's first RIFF holds an idx1 index with entries: the part of the file
// that the muxer writes only when the recording is closed properly.
bool hasAviIndex(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(12);
  if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "AVI ") return false;
  const auto le32 = [](const QByteArray& b) {
    return quint32(quint8(b[0])) | quint32(quint8(b[1])) << 8 | quint32(quint8(b[2])) << 16 |
           quint32(quint8(b[3])) << 24;
  };
  const qint64 riffEnd = qMin<qint64>(8 + qint64(le32(head.mid(4, 4))), f.size());
  qint64 pos = 12;
  for (int chunks = 0; pos + 8 <= riffEnd && chunks < 1000; ++chunks) {
    f.seek(pos);
    const QByteArray chunk = f.read(8);
    if (chunk.size() != 8) return false;
    const quint32 size = le32(chunk.mid(4, 4));
    if (chunk.startsWith("idx1")) return size >= 16;
    pos += 8 + qint64(size) + (size & 1);
  }
  return false;
}

// A port on which nothing listens.
int closedPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// A headless run started over SSH gets SIGHUP when the session drops; GNU timeout and some
// supervisors send SIGTERM to the program and then to its group. Both are one request for the
// clean shutdown: the recording is sealed, the cameras are saved, the log says so.
TEST_F(HeadlessProgram, HangUpAndARepeatedTerminateShutDownCleanlyDuringARecording) {
  const struct {
    const char* name;
    std::vector<int> sent;
  } cases[] = {
      {"SIGHUP", {SIGHUP}},
      {"SIGTERM twice, half a second apart", {SIGTERM, SIGTERM}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    qv::CameraRecord camera = qvtest::fixtureStreamCamera(folder, server.port());
    camera.settings.recording_RecordVideo = true;
    // Still recording when the signal comes, whatever the pace of the moving box.
    camera.settings.recording_ContinueVideoRecordingAfterLastMotion_sec = 600;
    const QString cams = home.filePath(QStringLiteral("yard.cams"));
    ASSERT_TRUE(qvtest::writeCamerasFile(cams, {camera}));
    qvtest::ProgramProcess run(home.path());
    ASSERT_TRUE(run.start({cams, QStringLiteral("--headless")}));
    ASSERT_TRUE(run.waitForOutput(QStringLiteral("Video recording is started on camera Yard"), 1, 30000))
        << run.output().toStdString();
    QThread::sleep(2);  // some seconds of pictures in the file

    const pid_t pid = pid_t(run.process().processId());
    for (size_t i = 0; i < c.sent.size(); ++i) {
      if (i > 0) QThread::msleep(500);
      // The repeat normally lands during the shutdown or the exit after it; on a fast machine
      // the program may already be gone, and what follows still holds.
      const int rc = ::kill(pid, c.sent[i]);
      const int error = errno;
      ASSERT_TRUE(rc == 0 || (i > 0 && error == ESRCH)) << strerror(error);
    }
    ASSERT_TRUE(run.process().waitForFinished(60000)) << run.output().toStdString();
    const QString log = run.output();
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(run.process().exitCode(), 0) << log.toStdString();

    // "Shutting down", the recording closed with its file, and "Stopped" as the last line.
    const QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" Stopped"))) << log.toStdString();
    const qsizetype shutting = log.indexOf(QStringLiteral(" Shutting down\n"));
    const QString completeText = QStringLiteral("Video recording is complete on camera Yard. Output file: ");
    const qsizetype complete = log.lastIndexOf(completeText);
    ASSERT_GE(shutting, 0) << log.toStdString();
    ASSERT_GT(complete, shutting) << "the recording closed at shutdown is not listed\n" << log.toStdString();
    const qsizetype pathStart = complete + completeText.size();
    const QString file = log.mid(pathStart, log.indexOf(u'\n', pathStart) - pathStart);

    const QStringList videos = QDir(folder).entryList({QStringLiteral("*.avi")}, QDir::Files);
    ASSERT_EQ(videos.size(), 1) << videos.join(u' ').toStdString();
    EXPECT_EQ(file, QDir(folder).filePath(videos.first()));
    EXPECT_TRUE(hasAviIndex(file)) << file.toStdString();
    const qvtest::ProbeResult probe = qvtest::probeMedia(file);
    EXPECT_TRUE(probe.opened) << probe.errorOutput.toStdString();
    EXPECT_GT(probe.duration, 1.0);
    EXPECT_GT(probe.video.decodedFrames, 10);
    EXPECT_LE(probe.video.decodedFrames, probe.video.headerFrames);
    EXPECT_GE(probe.video.decodedFrames * 10, probe.video.headerFrames * 9);

    QFile written(run.dataDirectory() + QStringLiteral("/cameras.dat"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the cameras were not saved at shutdown";
    const qv::CamerasDecodeResult back = qv::decodeCamerasFile(written.readAll(), folder);
    ASSERT_TRUE(back.complete);
    ASSERT_EQ(back.cameras.size(), 1u);
    EXPECT_EQ(back.cameras[0].settings.CustomTitle, QStringLiteral("Yard"));
  }
}

// Under systemd (JOURNAL_STREAM set) every line of standard output starts with its syslog
// priority instead of the date, so `journalctl -p err` lists the errors.
TEST_F(HeadlessProgram, UnderTheJournalEveryLineCarriesItsPriority) {
  const int deadPort = closedPort();
  ASSERT_GT(deadPort, 0);
  const struct {
    const char* name;
    QString camsFile;  // written with one unreachable camera unless it is "typo.cams"
    QStringList expected;  // whole lines, in this order
  } cases[] = {
      {"a camera file that cannot be read",
       QStringLiteral("typo.cams"),
       {QStringLiteral("<6>Program is started and configured"), QStringLiteral("<6>Shutting down"),
        QStringLiteral("<4>The cameras were not loaded completely, so the camera file is kept as it was: "),
        QStringLiteral("<6>Stopped")}},
      {"a camera that cannot be reached",
       QStringLiteral("gone.cams"),
       {QStringLiteral("<6>Program is started and configured"),
        QStringLiteral("<3>CONNECTION ERROR: Device is lost: Gone"), QStringLiteral("<6>Shutting down"),
        QStringLiteral("<6>Stopped")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString cams = home.filePath(c.camsFile);
    if (c.camsFile != u"typo.cams") {
      ASSERT_TRUE(qvtest::writeCamerasFile(
          cams, {qvtest::fixtureStreamCamera(home.path(), deadPort, QStringLiteral("Gone"))}));
    }
    qvtest::ProgramProcess run(home.path());
    run.setEnvironment(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:4242"));
    // Qt warns about this itself, through its own message handler.
    run.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    ASSERT_TRUE(run.start({cams, QStringLiteral("--headless")}));
    ASSERT_TRUE(run.waitForOutput(QStringLiteral("Program is started and configured"), 1, 15000))
        << run.output().toStdString();
    if (c.camsFile == u"typo.cams") {
      ASSERT_TRUE(run.waitForOutput(QStringLiteral("<3>ERROR: Could not load settings"), 1, 5000))
          << run.output().toStdString();
    } else {
      ASSERT_TRUE(run.waitForOutput(QStringLiteral("CONNECTION ERROR: Device is lost: Gone"), 1, 30000))
          << run.output().toStdString();
    }
    EXPECT_TRUE(run.terminate()) << run.output().toStdString();

    const QStringList lines = run.output().split(u'\n', Qt::SkipEmptyParts);
    const QRegularExpression prefixed(QStringLiteral("^<[346]>\\S"));
    const QRegularExpression dated(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    qsizetype at = 0;
    for (const QString& line : lines) {
      EXPECT_TRUE(prefixed.match(line).hasMatch()) << line.toStdString();
      EXPECT_FALSE(dated.match(line).hasMatch()) << line.toStdString();
      if (at < c.expected.size() && line.startsWith(c.expected[at])) ++at;
    }
    EXPECT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^<4>QStandardPaths: XDG_RUNTIME_DIR not set"))).isEmpty())
        << "Qt's warning without its priority\n" << run.output().toStdString();
    EXPECT_EQ(at, c.expected.size()) << "missing or out of order: "
                                     << (at < c.expected.size() ? c.expected[at].toStdString() : "")
                                     << "\n" << run.output().toStdString();
  }
}

TEST(ProgramVersion, VersionOptionsPrintTheNameAndVersion) {
  for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-V")}) {
    SCOPED_TRACE(option.toStdString());
    QProcess program;
    program.start(qvtest::binaryDir() + QStringLiteral("/quorvex"), {option});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), QStringLiteral("Quorvex 4.7\n"));
  }
}

// `quorvex --headless typo.cams`: nothing is loaded, the user learns how to bring cameras, and
// the stored camera file survives the shutdown untouched.
TEST_F(HeadlessProgram, AMissingCamsFileLeavesTheStoredCamerasAlone) {
  const QString data = program.dataDirectory();
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_TRUE(qvtest::writeCamerasFile(data + QStringLiteral("/cameras.dat"),
                                       {fixtureCamera(), qvtest::fixtureStreamCamera(out, server.port(), QStringLiteral("Gate"))},
                                       2, 1));
  QFile stored(data + QStringLiteral("/cameras.dat"));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray before = stored.readAll();
  stored.close();

  ASSERT_TRUE(program.start({tmp.filePath(QStringLiteral("typo.cams")), QStringLiteral("--headless")}));
  ASSERT_TRUE(program.waitForOutput(QStringLiteral("Program is started and configured"), 1, 15000))
      << output().toStdString();
  ASSERT_TRUE(program.waitForOutput(QStringLiteral("No cameras are set up."), 1, 5000)) << output().toStdString();
  EXPECT_TRUE(output().contains(QStringLiteral("--headless")));
  EXPECT_GE(count(QStringLiteral("ERROR: Could not load settings")), 1) << output().toStdString();
  EXPECT_TRUE(program.terminate()) << output().toStdString();

  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), before) << "the shutdown replaced the stored cameras";
  EXPECT_FALSE(QFile::exists(data + QStringLiteral("/cameras.dat.bak")));
}

// `quorvex demo.cams --headless` as the README suggests, later another .cams file: nobody is
// asked, both files load, and the user's own cameras stay in a dated backup.
TEST_F(HeadlessProgram, CamsFilesReplacingTheStoredCamerasLeaveThemInADatedBackup) {
  const QString data = program.dataDirectory();
  ASSERT_TRUE(QDir().mkpath(data));
  const QString stored = data + QStringLiteral("/cameras.dat");
  ASSERT_TRUE(qvtest::writeCamerasFile(stored, {qvtest::fixtureStreamCamera(out, server.port(), QStringLiteral("Mine 1")),
                                                qvtest::fixtureStreamCamera(out, server.port(), QStringLiteral("Mine 2"))}));
  QFile storedFile(stored);
  ASSERT_TRUE(storedFile.open(QIODevice::ReadOnly));
  const QByteArray mine = storedFile.readAll();
  storedFile.close();
  const QString demo = tmp.filePath(QStringLiteral("demo.cams"));
  const QString other = tmp.filePath(QStringLiteral("other.cams"));
  ASSERT_TRUE(qvtest::writeCamerasFile(demo, {qvtest::fixtureStreamCamera(out, server.port(), QStringLiteral("Demo"))}));
  ASSERT_TRUE(qvtest::writeCamerasFile(other, {qvtest::fixtureStreamCamera(out, server.port(), QStringLiteral("Other"))}));

  int run = 0;
  for (const QString& cams : {demo, other}) {
    ++run;
    ASSERT_TRUE(program.start({cams, QStringLiteral("--headless")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Program is started and configured"), run, 15000))
        << output().toStdString();
    EXPECT_TRUE(program.terminate()) << output().toStdString();
  }
  EXPECT_EQ(count(QStringLiteral("Replace the cameras you have (2) with the cameras of ") + demo), 1)
      << output().toStdString();
  EXPECT_EQ(count(QStringLiteral("Your current cameras are kept in a backup file. [Yes]")), 2);

  const QStringList kept = QDir(data).entryList({QStringLiteral("cameras.dat.*.bak")}, QDir::Files, QDir::Name);
  ASSERT_EQ(kept.size(), 2) << kept.join(u' ').toStdString();
  const QRegularExpression dated(QStringLiteral("^cameras\\.dat\\.\\d{8}-\\d{6}\\.bak$"));
  QFile first(QDir(data).filePath(kept[0]));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), mine) << "the user's own cameras are lost";
  for (const QString& name : kept) {
    EXPECT_TRUE(dated.match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(count(QStringLiteral("is kept in ") + QDir(data).filePath(name)), 1) << output().toStdString();
  }
  ASSERT_TRUE(storedFile.open(QIODevice::ReadOnly));
  const qv::CamerasDecodeResult now = qv::decodeCamerasFile(storedFile.readAll(), out);
  ASSERT_EQ(now.cameras.size(), 1u);
  EXPECT_EQ(now.cameras[0].settings.CustomTitle, QStringLiteral("Other"));
}

// The windowed program where no display can be opened: a message that says what to do and an
// exit code, never Qt's abort.
TEST(WindowedProgramWithoutDisplay, SaysHowToRunHeadlessAndExits) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString runtime = home.filePath(QStringLiteral("runtime"));  // holds no Wayland socket
  ASSERT_TRUE(QDir().mkpath(runtime));
  const struct {
    const char* name;
    QStringList set;  // NAME=value
  } cases[] = {
      {"no display variables", {}},
      // A display is named but nothing answers there: the platform plugin itself fails.
      {"X11 display that is not there", {QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=:4242")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    for (const QString& pair : c.set) env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qvtest::binaryDir() + QStringLiteral("/quorvex"), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString said = QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(said.contains(QStringLiteral("no display was found"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("--headless"))) << said.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("data/Quorvex/cameras.dat"))));
  }
}

}  // namespace
