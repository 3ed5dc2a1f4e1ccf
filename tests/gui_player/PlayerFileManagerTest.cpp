// "Open output folder": the file manager on the session bus is asked to show the selected file
// (org.freedesktop.FileManager1.ShowItems); without a bus, without a file manager on it, or when
// it refuses, the folder is opened the plain way instead. A private dbus-daemon per test and a
// fake file manager registered by this process.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <functional>
#include <optional>

#include "gui_player/PlayerFormSupport.h"
#include "ui/player/FileManagerReveal.h"
#include "ui/player/TPlayerForm.h"

using namespace playerform;
using qv::TPlayerForm;

namespace {

// The file manager's side of the call: records every request; refuses it on demand.
class FakeFileManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  struct Call {
    QStringList uris;
    QString startupId;
  };
  QList<Call> calls;
  QList<Call> folderCalls;
  bool refuse = false;

public slots:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    calls.append({uris, startupId});
    if (refuse) sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
  }
  void ShowFolders(const QStringList& uris, const QString& startupId) {
    folderCalls.append({uris, startupId});
    if (refuse) sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
  }
};

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return done();
}

const QString kService = QStringLiteral("qv-player-fm-service");
const QString kClient = QStringLiteral("qv-player-fm-client");

class PlayerFileManagerTest : public PlayerFixture {
protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // A folder name that must be escaped in a URI.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Front door #2")));
    folder = dir.filePath(QStringLiteral("Front door #2"));
    addCamera(QStringLiteral("Yard"), folder);
    const QDateTime noon(QDate(2026, 3, 15), QTime(12, 0));
    writeFile(QStringLiteral("Front door #2/Yard_alert_000001.avi"), noon);
    file = writeFile(QStringLiteral("Front door #2/Yard_alert_000002.avi"), noon.addSecs(60));
  }

  void TearDown() override {
    QDBusConnection::disconnectFromBus(kService);
    QDBusConnection::disconnectFromBus(kClient);
    if (daemon.state() != QProcess::NotRunning) {
      daemon.kill();
      daemon.waitForFinished(5000);
    }
    PlayerFixture::TearDown();
  }

  // A private session bus; false (and the test skipped by the caller) without dbus-daemon.
  bool startBus() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return false;
    // A session bus without service directories: nothing installed here is ever started.
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    QFile conf(config);
    EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n")
                   .arg(dir.path().toHtmlEscaped())
                   .toUtf8());
    conf.close();
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                 QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    EXPECT_TRUE(daemon.waitForStarted(10000));
    QByteArray line;
    EXPECT_TRUE(spinUntil([&] {
      daemon.waitForReadyRead(50);
      line += daemon.readAllStandardOutput();
      return line.contains('\n');
    }, 10000)) << "dbus-daemon printed no address";
    address = QString::fromUtf8(line.trimmed());
    return !address.isEmpty();
  }

  void registerFileManager() {
    QDBusConnection service = QDBusConnection::connectToBus(address, kService);
    ASSERT_TRUE(service.isConnected()) << service.lastError().message().toStdString();
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  }

  std::unique_ptr<TPlayerForm> makeForm(const QString& bus) {
    auto form = std::make_unique<TPlayerForm>(cameras);
    form->setFileManagerBus(bus);
    form->setUrlOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    EXPECT_TRUE(form->PreparePlayer(file));
    return form;
  }

  QProcess daemon;
  QString address;
  QString folder;
  QString file;
  FakeFileManager fake;
  QList<QUrl> opened;
};

TEST_F(PlayerFileManagerTest, TheFileManagerShowsTheSelectedFile) {
  if (!startBus()) {
    GTEST_SKIP() << "dbus-daemon is needed (scripts/install-deps.sh)";
  }
  registerFileManager();
  ASSERT_TRUE(QDBusConnection::connectToBus(address, kClient).isConnected());
  auto form = makeForm(kClient);

  form->OpenFolderClick();
  ASSERT_TRUE(spinUntil([&] { return !fake.calls.isEmpty(); }, 10000)) << "no call arrived";
  ASSERT_EQ(fake.calls.size(), 1);
  const FakeFileManager::Call call = fake.calls.first();
  ASSERT_EQ(call.uris.size(), 1);
  const QString uri = call.uris.first();
  // The selected file, as a file URI with its space and '#' escaped.
  EXPECT_TRUE(uri.startsWith(QStringLiteral("file:///"))) << uri.toStdString();
  EXPECT_FALSE(uri.contains(u' ') || uri.contains(u'#')) << uri.toStdString();
  EXPECT_EQ(QUrl(uri).toLocalFile(), file) << uri.toStdString();
  EXPECT_TRUE(call.startupId.isEmpty());
  // The file manager took it: no second window from the plain way.
  QCoreApplication::processEvents();
  EXPECT_TRUE(opened.isEmpty());

  // Another row, another file.
  form->selectRow(0);
  form->OpenFolderClick();
  ASSERT_TRUE(spinUntil([&] { return fake.calls.size() == 2; }, 10000));
  EXPECT_EQ(QUrl(fake.calls.last().uris.value(0)).toLocalFile(),
            QDir(folder).filePath(QStringLiteral("Yard_alert_000001.avi")));
}

// Every way the file manager can be missing ends with the folder opened the plain way.
TEST_F(PlayerFileManagerTest, WithoutAWillingFileManagerTheFolderOpens) {
  struct Case {
    const char* name;
    bool bus;
    bool fileManager;
    bool refuses;
  };
  const Case cases[] = {
      {"no session bus", false, false, false},
      {"no file manager on the bus", true, false, false},
      {"the file manager refuses", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    fake.calls.clear();
    fake.refuse = c.refuses;
    if (c.bus && address.isEmpty() && !startBus()) {
      GTEST_SKIP() << "dbus-daemon is needed";
    }
    if (c.fileManager) registerFileManager();
    if (c.bus) {
      ASSERT_TRUE(QDBusConnection::connectToBus(address, kClient).isConnected());
    }
    auto form = makeForm(c.bus ? kClient : QStringLiteral("qv-player-fm-nowhere"));

    form->OpenFolderClick();
    ASSERT_TRUE(spinUntil([&] { return !opened.isEmpty(); }, 10000)) << "the folder was not opened";
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl::fromLocalFile(folder));
    EXPECT_EQ(fake.calls.size(), c.fileManager ? 1 : 0);
  }
}

// The camera dialog's "Open folder": the folder itself goes to ShowFolders (not ShowItems, which
// would open its parent); the answer tells the caller whether to fall back.
TEST_F(PlayerFileManagerTest, AFolderIsShownWithShowFolders) {
  if (!startBus()) {
    GTEST_SKIP() << "dbus-daemon is needed (scripts/install-deps.sh)";
  }
  registerFileManager();
  ASSERT_TRUE(QDBusConnection::connectToBus(address, kClient).isConnected());
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "taken");
    fake.refuse = refuse;
    fake.folderCalls.clear();
    QObject context;
    std::optional<bool> answer;
    qv::showFolderInFileManager(folder, kClient, &context, [&](bool ok) { answer = ok; });
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, 10000)) << "no answer";
    EXPECT_EQ(*answer, !refuse);
    ASSERT_EQ(fake.folderCalls.size(), 1);
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_EQ(QUrl(fake.folderCalls.first().uris.value(0)).toLocalFile(), folder);
  }
  // No bus at all: answered at once with false.
  QObject context;
  std::optional<bool> answer;
  qv::showFolderInFileManager(folder, QStringLiteral("qv-player-fm-nowhere"), &context,
                              [&](bool ok) { answer = ok; });
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
}

}  // namespace

#include "PlayerFileManagerTest.moc"
