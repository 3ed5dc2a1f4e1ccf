// The update check against a local HTTPS server with a test CA, driven as the main window
// drives it, with the real update window: which answers are shown when, the verified download
// and its hand-over, and every way the page or the connection may try to get more than that.
#include "program/update/UpdateService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ScriptedPrompt.h"
#include "UpdateFixture.h"
#include "ui/update/Tupdaterform.h"

namespace {

using qvtest::ScriptedPrompt;
using qvtest::UpdateServer;
using qvtest::waitUntil;

const QString kCannotDownload = QStringLiteral("Cannot download data from the server!");
const QString kNoUpdates = QStringLiteral("No updates available. You are using the recent version.");

// Every file below `folder`, hidden ones and leftovers of interrupted writes included.
QStringList filesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  return out;
}

class UpdateCheck : public ::testing::Test {
protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    package = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(300 * 1024, 'p');
    server.put(QStringLiteral("quorvex_4.10.deb"), package);
    folder = home.filePath(QStringLiteral("data/Quorvex/updates"));
    qv::UpdateHandOver handOver;
    handOver.openWithInstaller = [this](const QString& path) {
      installerOpened << path;
      return installerTakesIt;
    };
    handOver.showInFileManager = [this](const QString& path) { shownInFileManager << path; };
    handOver.shutdown = [this] { ++shutdowns; };
    service = std::make_unique<qv::UpdateService>(prompt, window, handOver, folder);
    QObject::connect(service.get(), &qv::UpdateService::checkEnded, [this] { ++ended; });
    // As the main window's update controller wires them.
    QObject::connect(&window, &qv::Tupdaterform::cancelRequested, service.get(),
                     &qv::UpdateService::cancelDownload);
    trustTestCa();
  }
  void TearDown() override { service.reset(); }

  void trustTestCa() {
    qv::UpdateTransferOptions options;
    options.caFile = server.caFile();
    service->setTransferOptions(options);
  }

  // A page offering 4.10 with the package under `downloadPath` and the given hash and name.
  void offer(const QString& downloadPath, const QString& sha, const QString& name = QStringLiteral("quorvex_4.10.deb")) {
    server.put(QStringLiteral("version.html"),
               UpdateServer::page({{QStringLiteral("mxVersion"), QStringLiteral("4.10")},
                                   {QStringLiteral("mxProduct"), QStringLiteral("Quorvex")},
                                   {QStringLiteral("mxDownload"), downloadPath},
                                   {QStringLiteral("mxClientSideName"), name},
                                   {QStringLiteral("mxRunParameters"), QStringLiteral("--purge everything")},
                                   {QStringLiteral("mxSha256"), sha}}));
  }
  void offerPackage() { offer(server.url(QStringLiteral("quorvex_4.10.deb")), qvtest::sha256Hex(package)); }

  // The check as "Check for Update" runs it after the first showing.
  void userCheck() {
    if (!service->updateCheckFlag()) service->mainWindowFirstShown(false, QString(), QStringLiteral("4.7"));
    service->setProduct(server.url(QStringLiteral("version.html")), QStringLiteral("4.7"));
    runCheck();
  }
  void runCheck() {
    const int before = ended;
    service->checkForUpdate();
    ASSERT_TRUE(waitUntil([&] { return ended > before; }));
  }
  QStringList downloads() const { return server.requests().filter(QStringLiteral(".deb")); }

  QTemporaryDir home;
  UpdateServer server;
  ScriptedPrompt prompt;
  qv::Tupdaterform window;
  QByteArray package;
  QString folder;
  std::unique_ptr<qv::UpdateService> service;
  QStringList installerOpened, shownInFileManager;
  bool installerTakesIt = true;
  int shutdowns = 0;
  int ended = 0;
};

TEST_F(UpdateCheck, NewerVersionIsDownloadedVerifiedAndHandedToTheInstaller) {
  offerPackage();
  prompt.answers = {true, true};  // update? open with the installer?
  int maxShown = 0;
  QObject::connect(window.progressBar(), &QProgressBar::valueChanged, [&](int v) {
    if (window.isVisible()) maxShown = qMax(maxShown, v);
  });
  userCheck();

  ASSERT_EQ(prompt.questions.size(), 2) << prompt.errors.join(u'|').toStdString();
  EXPECT_EQ(prompt.questions[0], QStringLiteral("The new version 4.10 is available. Update?"));
  const QString saved = QDir(folder).filePath(QStringLiteral("quorvex_4.10.deb"));
  EXPECT_TRUE(prompt.questions[1].contains(saved));
  EXPECT_TRUE(prompt.errors.isEmpty());
  EXPECT_EQ(qvtest::readFile(saved), package);
  EXPECT_EQ(filesBelow(folder), QStringList{QStringLiteral("quorvex_4.10.deb")});
  EXPECT_EQ(installerOpened, QStringList{saved});
  EXPECT_TRUE(shownInFileManager.isEmpty());
  EXPECT_EQ(shutdowns, 1);
  // The window showed the download's progress and is gone again.
  EXPECT_GT(maxShown, 0);
  EXPECT_EQ(window.progressBar()->maximum(), package.size());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Update Software"));
  EXPECT_EQ(window.label()->text(), QStringLiteral("Downloading new version. Please wait..."));
}

TEST_F(UpdateCheck, DownloadGoesToTheFileManagerWhenTheInstallerIsDeclinedOrMissing) {
  for (const bool installerAnswer : {false, true}) {
    SCOPED_TRACE(installerAnswer);
    offerPackage();
    installerOpened.clear();
    shownInFileManager.clear();
    installerTakesIt = false;  // when asked, nothing on the desktop takes a package
    prompt.answers = {true, installerAnswer};
    userCheck();
    const QString saved = QDir(folder).filePath(QStringLiteral("quorvex_4.10.deb"));
    EXPECT_EQ(installerOpened.size(), installerAnswer ? 1 : 0);
    EXPECT_EQ(shownInFileManager, QStringList{saved});
    EXPECT_EQ(qvtest::readFile(saved), package);  // a second download replaces the first
  }
  EXPECT_EQ(shutdowns, 2);
}

TEST_F(UpdateCheck, SameOrOlderVersionIsReportedOnlyAfterTheFirstShowing) {
  for (const char* version : {"4.7", "4.6", "4.7.0"}) {
    SCOPED_TRACE(version);
    server.put(QStringLiteral("version.html"),
               UpdateServer::page({{QStringLiteral("mxVersion"), QString::fromLatin1(version)},
                                   {QStringLiteral("mxDownload"), server.url(QStringLiteral("quorvex_4.10.deb"))},
                                   {QStringLiteral("mxSha256"), qvtest::sha256Hex(package)}}));
    ScriptedPrompt fresh;
    qv::UpdateService automatic(fresh, window, {}, folder);
    qv::UpdateTransferOptions options;
    options.caFile = server.caFile();
    automatic.setTransferOptions(options);
    bool done = false;
    QObject::connect(&automatic, &qv::UpdateService::checkEnded, [&] { done = true; });
    // The start-up check: the flag is set while it runs, yet it stays silent.
    automatic.mainWindowFirstShown(false, server.url(QStringLiteral("version.html")), QStringLiteral("4.7"));
    EXPECT_TRUE(automatic.updateCheckFlag());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(fresh.infos.isEmpty() && fresh.errors.isEmpty() && fresh.questions.isEmpty());
    // "Check for Update" later says so.
    done = false;
    automatic.checkForUpdate();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(fresh.infos, QStringList{kNoUpdates});
    EXPECT_TRUE(fresh.errors.isEmpty() && fresh.questions.isEmpty());
  }
  EXPECT_TRUE(downloads().isEmpty());
}

TEST_F(UpdateCheck, UnreachableServerIsReportedOnlyAfterTheFirstShowing) {
  const QString nowhere = QStringLiteral("https://127.0.0.1:%1/version.html").arg(qvtest::closedPort());
  service->mainWindowFirstShown(false, nowhere, QStringLiteral("4.7"));
  ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
  EXPECT_TRUE(prompt.errors.isEmpty() && prompt.infos.isEmpty() && prompt.questions.isEmpty());
  EXPECT_EQ(service->productUrl(), nowhere);
  runCheck();
  EXPECT_EQ(prompt.errors, QStringList{kCannotDownload});
  EXPECT_EQ(shutdowns, 0);
}

TEST_F(UpdateCheck, DownloadNotMatchingItsHashIsRefusedAndRemoved) {
  offer(server.url(QStringLiteral("quorvex_4.10.deb")), qvtest::sha256Hex(package + "x"));
  prompt.answers = {true};
  userCheck();
  EXPECT_EQ(downloads().size(), 1);  // it was fetched whole...
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].contains(QStringLiteral("checksum")));
  EXPECT_TRUE(filesBelow(folder).isEmpty()) << filesBelow(folder).join(u' ').toStdString();  // ...and is gone
  EXPECT_TRUE(installerOpened.isEmpty());
  EXPECT_TRUE(shownInFileManager.isEmpty());
  EXPECT_EQ(shutdowns, 0);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(UpdateCheck, NameFromThePageNeverLeavesTheDownloadFolder) {
  offer(server.url(QStringLiteral("quorvex_4.10.deb")), qvtest::sha256Hex(package),
        QStringLiteral("../../.bashrc"));
  prompt.answers = {true, true};
  userCheck();
  EXPECT_TRUE(prompt.errors.isEmpty());
  EXPECT_EQ(filesBelow(home.path()), QStringList{QStringLiteral("data/Quorvex/updates/bashrc.deb")});
  EXPECT_EQ(installerOpened, QStringList{QDir(folder).filePath(QStringLiteral("bashrc.deb"))});
}

TEST_F(UpdateCheck, CancelStopsTheDownloadAndLeavesNothing) {
  offer(server.url(QStringLiteral("stall/quorvex_4.10.deb")), qvtest::sha256Hex(package));
  prompt.answers = {true};
  if (!service->updateCheckFlag()) service->mainWindowFirstShown(false, QString(), QStringLiteral("4.7"));
  service->setProduct(server.url(QStringLiteral("version.html")), QStringLiteral("4.7"));
  service->checkForUpdate();
  // Half the file arrived and the server went quiet: the window shows it.
  ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.progressBar()->value() > 0; }));
  EXPECT_EQ(window.progressBar()->maximum(), package.size());
  EXPECT_LT(window.progressBar()->value(), package.size());
  window.cancelButton()->click();
  EXPECT_FALSE(window.isVisible());  // at once, not when the transfer noticed
  ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
  EXPECT_FALSE(service->busy());
  EXPECT_TRUE(filesBelow(folder).isEmpty()) << filesBelow(folder).join(u' ').toStdString();
  EXPECT_TRUE(prompt.errors.isEmpty() && prompt.infos.isEmpty());
  EXPECT_EQ(prompt.questions.size(), 1);
  EXPECT_TRUE(installerOpened.isEmpty());
  EXPECT_EQ(shutdowns, 0);
  // The next check works.
  offerPackage();
  prompt.answers = {true, true};
  runCheck();
  EXPECT_EQ(shutdowns, 1);
}

TEST_F(UpdateCheck, RefusedTransportsAndPagesEndInTheErrorWithoutAFile) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool asksFirst;  // the page itself was fine
  };
  const QString sha = qvtest::sha256Hex(package);
  const QString plainPage = QStringLiteral("http://127.0.0.1:%1/version.html").arg(server.port());
  const Case cases[] = {
      {"server certificate from an unknown CA",
       [&] {
         offerPackage();
         service->setTransferOptions({});
       },
       false},
      {"page over plain http", [&] { offerPackage(); service->setProduct(plainPage, QStringLiteral("4.7")); }, false},
      {"download over plain http",
       [&] { offer(QStringLiteral("http://127.0.0.1:%1/quorvex_4.10.deb").arg(server.port()), sha); }, true},
      {"download redirected to plain http",
       [&] { offer(server.url(QStringLiteral("to-http/quorvex_4.10.deb")), sha); }, true},
      {"page without the download's hash", [&] { offer(server.url(QStringLiteral("quorvex_4.10.deb")), QString()); }, true},
      {"download missing on the server", [&] { offer(server.url(QStringLiteral("gone.deb")), sha); }, true},
      {"download over the size limit",
       [&] {
         offerPackage();
         qv::UpdateTransferOptions small;
         small.caFile = server.caFile();
         small.maxDownloadBytes = package.size() - 1;
         service->setTransferOptions(small);
       },
       true},
      {"page over its size limit",
       [&] {
         server.put(QStringLiteral("version.html"),
                    "<mxVersion>4.10</mxVersion>" + QByteArray(qv::kMaxUpdatePageBytes, ' '));
       },
       false},
  };
  service->mainWindowFirstShown(false, QString(), QStringLiteral("4.7"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trustTestCa();
    service->setProduct(server.url(QStringLiteral("version.html")), QStringLiteral("4.7"));
    prompt.errors.clear();
    prompt.infos.clear();
    prompt.questions.clear();
    prompt.answers = {true, true};
    c.arrange();
    runCheck();
    EXPECT_EQ(prompt.questions.size(), c.asksFirst ? 1 : 0);
    EXPECT_EQ(prompt.errors, QStringList{kCannotDownload});
    EXPECT_TRUE(filesBelow(folder).isEmpty());
    EXPECT_FALSE(window.isVisible());
  }
  EXPECT_TRUE(installerOpened.isEmpty());
  EXPECT_EQ(shutdowns, 0);
}

TEST_F(UpdateCheck, FailedDownloadAfterYesIsReportedEvenInTheStartUpCheck) {
  offer(server.url(QStringLiteral("gone.deb")), qvtest::sha256Hex(package));
  prompt.answers = {true};
  service->mainWindowFirstShown(false, server.url(QStringLiteral("version.html")), QStringLiteral("4.7"));
  ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
  EXPECT_EQ(prompt.questions.size(), 1);
  EXPECT_EQ(prompt.errors, QStringList{kCannotDownload});
}

TEST_F(UpdateCheck, NoAnswerLeavesTheProgramAsItWas) {
  offerPackage();
  prompt.answers = {false};
  userCheck();
  EXPECT_EQ(prompt.questions.size(), 1);
  EXPECT_TRUE(prompt.errors.isEmpty() && prompt.infos.isEmpty());
  EXPECT_TRUE(downloads().isEmpty());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(shutdowns, 0);
}

TEST_F(UpdateCheck, TheCallerNeverWaitsForTheServerAndASecondCheckIsIgnored) {
  server.put(QStringLiteral("version.html"), UpdateServer::page({{QStringLiteral("mxVersion"), QStringLiteral("4.7")}}));
  service->mainWindowFirstShown(false, QString(), QStringLiteral("4.7"));
  service->setProduct(server.url(QStringLiteral("hold/version.html")), QStringLiteral("4.7"));
  service->checkForUpdate();
  // The server holds the page until released: the call has returned all the same.
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
  EXPECT_TRUE(service->busy());
  service->checkForUpdate();
  EXPECT_EQ(ended, 0);
  server.release();
  ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
  EXPECT_EQ(prompt.infos, QStringList{kNoUpdates});
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdateCheck, FirstShowingRules) {
  server.put(QStringLiteral("version.html"), UpdateServer::page({{QStringLiteral("mxVersion"), QStringLiteral("4.7")}}));
  const QString address = server.url(QStringLiteral("version.html"));
  struct Case {
    const char* what;
    bool hidden;
    bool withAddress;
    bool checks;
    bool flag;
  };
  const Case cases[] = {
      {"normal start", false, true, true, true},
      {"started with hide", true, true, false, false},
      {"no update address", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompt boxes;
    qv::UpdateService s(boxes, window, {}, folder);
    qv::UpdateTransferOptions options;
    options.caFile = server.caFile();
    s.setTransferOptions(options);
    int checks = 0;
    QObject::connect(&s, &qv::UpdateService::checkEnded, [&] { ++checks; });
    const qsizetype before = server.requests().size();
    s.mainWindowFirstShown(c.hidden, c.withAddress ? address : QString(), QStringLiteral("4.7"));
    s.mainWindowFirstShown(c.hidden, c.withAddress ? address : QString(), QStringLiteral("4.7"));
    EXPECT_EQ(s.updateCheckFlag(), c.flag);
    if (c.checks) {
      ASSERT_TRUE(waitUntil([&] { return checks == 1; }));
    }
    EXPECT_EQ(server.requests().size() - before, c.checks ? 1 : 0);
    EXPECT_TRUE(boxes.infos.isEmpty() && boxes.errors.isEmpty());
    // "Check for Update" later: with the address it answers; in a hidden start nothing was
    // given and nothing is reported.
    const int ran = checks;
    s.checkForUpdate();
    ASSERT_TRUE(waitUntil([&] { return checks == ran + 1; }));
    if (c.hidden) {
      EXPECT_TRUE(boxes.infos.isEmpty() && boxes.errors.isEmpty());
      EXPECT_EQ(server.requests().size() - before, 0);
    } else if (c.withAddress) {
      EXPECT_EQ(boxes.infos, QStringList{kNoUpdates});
    } else {
      EXPECT_EQ(boxes.errors, QStringList{kCannotDownload});
    }
  }
}

}  // namespace
