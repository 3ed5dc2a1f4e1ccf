// The real windowed `quorvex` on a virtual X display, driven with xdotool as a person would:
// - "Switch User" to a standard account hides the administrator's controls, on the screen, and
//   the next start still shows them hidden ("ia" is false in the per-user configuration file);
// - the language restart starts the new instance only once the old one has let go of the web
//   port: the new instance serves the web site on the same port.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <csignal>

#include "FixtureServers.h"
#include "ProgramProcess.h"
#include "VirtualDisplay.h"
#include "XwdImage.h"
#include "core/CamerasFile.h"
#include "core/SettingsStore.h"
#include "support/TestPaths.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

using qvtest::waitUntil;

using qvtest::fromXwd;

// The band above the camera grid (menu bar and toolbar) as a person sees it: which columns
// hold something drawn, where the group of buttons at the left ends (the toolbar's gap keeps
// the last buttons at the right end) and how many columns carry ink.
struct TopBand {
  int height = 0;
  int leftGroupEnd = -1;
  int inkColumns = 0;
  int menuTitles = 0;
};

TopBand topBand(const QImage& screen) {
  TopBand band;
  if (screen.isNull()) return band;
  // The grid starts with the first row that is dark across most of the window.
  int gridTop = -1;
  for (int y = 0; y < screen.height() / 2 && gridTop < 0; ++y) {
    int dark = 0;
    for (int x = 0; x < screen.width(); x += 4) dark += qGray(screen.pixel(x, y)) < 50;
    if (dark * 4 > screen.width() * 8 / 10) gridTop = y;
  }
  if (gridTop <= 0) return band;
  band.height = gridTop;
  // The grid's frame is a dotted line just above it: the band stops short of it.
  const int bottom = gridTop - 8;
  if (bottom <= 0) return band;
  // The bars' own colour is the most common one in the band.
  QHash<QRgb, int> counts;
  for (int y = 0; y < bottom; y += 2)
    for (int x = 0; x < screen.width(); x += 2) ++counts[screen.pixel(x, y)];
  QRgb background = 0;
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  auto differs = [&](QRgb p) {
    return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
               std::abs(qBlue(p) - qBlue(background)) > 60;
  };
  // Rows drawn across most of the width are the bars' edges, not buttons.
  QVector<bool> edgeRow(bottom, false);
  for (int y = 0; y < bottom; ++y) {
    int n = 0;
    for (int x = 0; x < screen.width(); ++x) n += differs(screen.pixel(x, y));
    edgeRow[y] = n > screen.width() / 2;
  }
  auto ink = [&](int x) {
    for (int y = 0; y < bottom; ++y)
      if (!edgeRow[y] && differs(screen.pixel(x, y))) return true;
    return false;
  };
  // The widest run of empty columns is the toolbar's gap; the left group ends where it begins.
  int bestStart = -1, bestLength = 0, runStart = -1;
  for (int x = 0; x <= screen.width(); ++x) {
    const bool filled = x == screen.width() || ink(x);
    if (x < screen.width() && filled) ++band.inkColumns;
    if (!filled && runStart < 0) runStart = x;
    if (filled && runStart >= 0) {
      if (x - runStart > bestLength) bestLength = x - runStart, bestStart = runStart;
      runStart = -1;
    }
  }
  band.leftGroupEnd = bestStart;
  return band;
}

// The horizontal centres of the menu bar's titles, left to right: runs of dark text in the
// window's top rows.
QList<int> menuTitleCentres(const QImage& screen) {
  QList<int> centres;
  if (screen.isNull()) return centres;
  int start = -1, lastInk = -100;
  for (int x = 0; x < screen.width() / 2; ++x) {
    bool ink = false;
    for (int y = 2; y < 16 && !ink; ++y) ink = qGray(screen.pixel(x, y)) < 110;
    if (!ink) continue;
    if (x - lastInk > 8) {
      if (start >= 0) centres << (start + lastInk) / 2;
      start = x;
    }
    lastInk = x;
  }
  if (start >= 0) centres << (start + lastInk) / 2;
  return centres;
}

int freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// GET `path` on 127.0.0.1:port without login; the whole answer, or empty when nothing answers.
QByteArray httpGet(int port, const QByteArray& path) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, quint16(port));
  if (!socket.waitForConnected(2000)) return {};
  socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  QByteArray answer;
  while (answer.size() < 65536 && socket.waitForReadyRead(3000)) answer += socket.readAll();
  return answer;
}

// The running quorvex processes whose configuration folder is `configHome`.
QList<qint64> programsUsing(const QString& configHome) {
  QList<qint64> pids;
  const QByteArray marker = "XDG_CONFIG_HOME=" + configHome.toLocal8Bit();
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    if (!QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QStringLiteral("/quorvex")))
      continue;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly)) continue;
    if (environ.read(1 << 20).split('\0').contains(marker)) pids << pid;
  }
  return pids;
}

bool alive(qint64 pid) { return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH; }

class AccountsOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        GTEST_SKIP() << tool << " is needed (scripts/install-deps.sh)";
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(screen.start(kWidth, kHeight)) << screen.errorText().toStdString();
    ASSERT_TRUE(server.start({QStringLiteral("--scene"), QStringLiteral("static"), QStringLiteral("--size"),
                              QStringLiteral("320x240")}))
        << server.errorText().toStdString();
    ASSERT_TRUE(qvtest::prepareWindowedProgram(tmp.path(), screen.name(), kWidth, kHeight, 60000,
                                               tmp.filePath(QStringLiteral("unused.png")), &env));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // One camera, so no add-camera wizard opens at start.
    const QString out = tmp.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    qv::CameraRecord camera = qvtest::fixtureStreamCamera(out, server.port());
    camera.settings.recording_RecordVideo = false;
    camera.settings.recording_TakeSnapshots = false;
    camera.settings.scheduler_MonitoringEnabled = false;
    cams = tmp.filePath(QStringLiteral("yard.cams"));
    ASSERT_TRUE(qvtest::writeCamerasFile(cams, {camera}));
  }

  void TearDown() override {
    // A started instance the test did not end itself (the language restart's new one).
    if (relaunched > 0 && alive(relaunched)) ::kill(pid_t(relaunched), SIGKILL);
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  void writeSettings(bool web = false) {
    qv::TGlobalSettings s = qv::defaultGlobalSettings(0);
    s.AdminUser = {QStringLiteral("admin"), QStringLiteral("adminpw")};
    s.LimitedUsers = {{QStringLiteral("guard"), QStringLiteral("night shift")}};
    s.AutoDeleteOldRecordings = false;
    s.WebAccess_AllowAccessFromLAN = web;
    if (web) s.WebAccess_Port = port = freePort();
    const QString dataDir = tmp.filePath(QStringLiteral("data/Quorvex"));
    ASSERT_TRUE(QDir().mkpath(dataDir));
    qv::SettingsStore store(dataDir);
    ASSERT_TRUE(store.writeSettings(s));
  }

  QString configFile() const { return tmp.filePath(QStringLiteral("config/Tandrel/Quorvex.conf")); }
  QVariant storedRole() const { return QSettings(configFile(), QSettings::IniFormat).value(QStringLiteral("ia")); }

  // With `logFile`, the program writes into that file, and so does an instance it starts.
  void startProgram(const QString& executable = {}, const QString& logFile = {}) {
    log.clear();
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    if (!logFile.isEmpty()) program.setStandardOutputFile(logFile);
    program.start(executable.isEmpty() ? qvtest::binaryDir() + QStringLiteral("/quorvex") : executable, {cams});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return !window(QStringLiteral("^Quorvex$")).isEmpty(); }, 30000))
        << output().toStdString();
  }

  QByteArray run(const QString& tool, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("DISPLAY"), screen.name());
    p.setProcessEnvironment(e);
    p.start(tool, args);
    const bool finished = p.waitForFinished(10000);
    if (ok) *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
  }
  QByteArray xdotool(const QStringList& args, bool* ok = nullptr) {
    return run(QStringLiteral("xdotool"), args, ok);
  }

  QString window(const QString& namePattern) {
    bool ok = false;
    const QByteArray ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), namePattern}, &ok);
    if (!ok) return {};
    const QList<QByteArray> lines = ids.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLatin1(lines.last().trimmed());
  }

  QImage screenPicture() {
    return fromXwd(run(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-root")}));
  }

  // The band above the grid once it has stopped changing (the window has finished drawing).
  TopBand settledTopBand(const QString& saveAs) {
    TopBand last;
    int equal = 0;
    QImage shot;
    waitUntil([&] {
      shot = screenPicture();
      const TopBand now = topBand(shot);
      equal = (now.height > 0 && now.leftGroupEnd == last.leftGroupEnd && now.inkColumns == last.inkColumns)
                  ? equal + 1
                  : 0;
      last = now;
      return equal >= 3;
    }, 20000);
    last.menuTitles = int(menuTitleCentres(shot).size());
    if (!shot.isNull()) shot.save(qvtest::binaryDir() + QStringLiteral("/e2e_accounts_") + saveAs + QStringLiteral(".png"));
    return last;
  }

  void keys(const QString& target, const QStringList& names) {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), target});
    for (const QString& k : names) {
      xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), k});
      QThread::msleep(150);
    }
  }
  void type(const QString& target, const QString& text) {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), target});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    QThread::msleep(150);
  }

  // Opens the n-th menu of the menu bar (0 = "File") with a click on its title, and walks
  // `downs` items down with the arrow key (after a click no item is active yet).
  void openMenuItem(int menu, int downs) {
    const QString main = window(QStringLiteral("^Quorvex$"));
    // The window may still be coming up (a loaded machine paints late): wait for its menu bar.
    QList<int> titles;
    waitUntil([&] { return (titles = menuTitleCentres(screenPicture())).size() > menu; }, 20000);
    ASSERT_GT(titles.size(), menu) << "menu titles found: " << titles.size();
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main});
    xdotool({QStringLiteral("mousemove"), QString::number(titles[menu]), QStringLiteral("9")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QThread::msleep(300);
    for (int i = 0; i < downs; ++i) {
      xdotool({QStringLiteral("key"), QStringLiteral("Down")});
      QThread::msleep(150);
    }
  }

  QString output() {
    log += QString::fromUtf8(program.readAll());
    return log;
  }

  QTemporaryDir tmp;
  qvtest::VirtualDisplay screen;
  qvtest::MjpegServer server;
  QProcessEnvironment env;
  QString cams;
  QProcess program;
  QString log;
  int port = 0;
  qint64 relaunched = 0;
};

}  // namespace

TEST_F(AccountsOnScreen, SwitchToAStandardUserHidesTheAdministratorControlsAfterARestartToo) {
  writeSettings();
  // A fresh installation: no stored role, the administrator.
  startProgram();
  const TopBand administrator = settledTopBand(QStringLiteral("administrator"));
  ASSERT_GT(administrator.height, 0) << "no grid found on the screen";

  // File > Switch User (the fourth item of the File menu), as "guard".
  openMenuItem(0, 4);
  xdotool({QStringLiteral("key"), QStringLiteral("Return")});
  QString login;
  ASSERT_TRUE(waitUntil([&] { return !(login = window(QStringLiteral("^Switch User$"))).isEmpty(); }, 10000))
      << "the login dialog did not open\n" << output().toStdString();
  type(login, QStringLiteral("guard"));
  keys(login, {QStringLiteral("Tab")});
  type(login, QStringLiteral("night shift"));
  keys(login, {QStringLiteral("Return")});
  ASSERT_TRUE(waitUntil([&] { return window(QStringLiteral("^Switch User$")).isEmpty(); }, 10000));
  const TopBand switched = settledTopBand(QStringLiteral("switched"));
  EXPECT_EQ(storedRole(), QVariant(false)) << QFile(configFile()).fileName().toStdString();

  // SIGTERM, then a new start reads the stored role.
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0) << output().toStdString();
  startProgram();
  const TopBand restarted = settledTopBand(QStringLiteral("standard"));
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(storedRole(), QVariant(false));

  // Five hidden buttons before the gap (Add, Remove, Edit, Monitoring, Recording, Web Access:
  // 32-pixel pictures each) move the end of the left group far to the left.
  for (const auto& [name, band] : {std::pair{"after the switch", switched}, std::pair{"after the restart", restarted}}) {
    SCOPED_TRACE(name);
    EXPECT_GT(band.height, 0);
    EXPECT_LT(band.leftGroupEnd, administrator.leftGroupEnd - 150)
        << band.leftGroupEnd << " vs " << administrator.leftGroupEnd;
    EXPECT_LT(band.inkColumns, administrator.inkColumns - 150)
        << band.inkColumns << " vs " << administrator.inkColumns;
  }
  EXPECT_NEAR(restarted.leftGroupEnd, switched.leftGroupEnd, 4);
  // "File Edit View Help" against "File Help".
  EXPECT_EQ(administrator.menuTitles, 4);
  EXPECT_EQ(switched.menuTitles, 2);
  EXPECT_EQ(restarted.menuTitles, 2);
}

// The language restart: the old instance lets go of the web port before the new one starts, so
// the new one serves the web site on the same port.
TEST_F(AccountsOnScreen, LanguageRestartHandsTheWebPortToTheNewInstance) {
  writeSettings(true);
  ASSERT_GT(port, 0);
  // A copy of the program beside a translation table with two languages, so the Language menu
  // has items; the restart starts this copy again.
  const QString folder = tmp.filePath(QStringLiteral("program"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString executable = folder + QStringLiteral("/quorvex");
  ASSERT_TRUE(QFile::copy(qvtest::binaryDir() + QStringLiteral("/quorvex"), executable));
  QFile table(folder + QStringLiteral("/transl.dt"));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  table.write("2\nEnglish\nDeutsch\nen\nde\nFile\nDatei\n");
  table.close();
  const QString logFile = tmp.filePath(QStringLiteral("program.log"));
  const QString configHome = env.value(QStringLiteral("XDG_CONFIG_HOME"));
  auto logText = [&] {
    QFile f(logFile);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };

  startProgram(executable, logFile);
  const qint64 oldPid = program.processId();
  ASSERT_TRUE(waitUntil([&] { return httpGet(port, "/test").contains("Quorvex"); }, 30000)) << logText().toStdString();
  ASSERT_EQ(programsUsing(configHome), QList<qint64>{oldPid});

  // View > Language > English, "Yes" to the restart question.
  openMenuItem(2, 1);
  for (const char* k : {"Right", "Return"}) {
    xdotool({QStringLiteral("key"), QString::fromLatin1(k)});
    QThread::msleep(150);
  }
  QString question;
  ASSERT_TRUE(waitUntil([&] { return !(question = window(QStringLiteral("^Confirmation$"))).isEmpty(); }, 10000))
      << "no restart question\n" << logText().toStdString();
  keys(question, {QStringLiteral("Return")});

  ASSERT_TRUE(program.waitForFinished(30000)) << logText().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_FALSE(alive(oldPid));

  QList<qint64> now;
  ASSERT_TRUE(waitUntil([&] { return !(now = programsUsing(configHome)).isEmpty(); }, 30000))
      << "no new instance\n" << logText().toStdString();
  ASSERT_EQ(now.size(), 1);
  relaunched = now.first();
  EXPECT_NE(relaunched, oldPid);
  // The page served above leaves the old server's side of that connection waiting (TIME_WAIT),
  // as any browser that looked at the site would: the new server must bind all the same.
  const bool served = waitUntil([&] { return httpGet(port, "/test").contains("Quorvex"); }, 30000);
  const QString shot = qvtest::binaryDir() + QStringLiteral("/e2e_accounts_restarted.png");
  screenPicture().save(shot);
  EXPECT_TRUE(served) << "the new instance does not serve port " << port << "; its window: "
                      << shot.toStdString();

  ::kill(pid_t(relaunched), SIGTERM);
  EXPECT_TRUE(waitUntil([&] { return !alive(relaunched); }, 30000));
}
