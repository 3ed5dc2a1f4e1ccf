// The update check from the main window. Without an address nothing is checked and the menu item
// is hidden; with the publisher's address from cnd.ini the first showing checks silently, "Check
// for Update" answers, and a verified download is handed to the package installer before the
// program ends with its normal shutdown.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QSignalSpy>

#include "MainWindowHarness.h"
#include "UpdateFixture.h"
#include "UrlRecorder.h"
#include "core/startup/Branding.h"
#include "program/update/UpdateService.h"
#include "ui/tray/TrayController.h"
#include "ui/update/Tupdaterform.h"
#include "ui/update/UpdateController.h"

namespace {

using qvtest::UpdateServer;
using qvtest::waitUntil;

struct UpdateSite {
  UpdateServer server;
  std::unique_ptr<qvtest::MainWindowHarness> h;
  qv::UpdateService* service = nullptr;

  bool start(const QByteArray& page) {
    QString error;
    if (!server.start(error)) {
      ADD_FAILURE() << error.toStdString();
      return false;
    }
    server.put(QStringLiteral("version.html"), page);
    const QByteArray ini = "AppName=\"Quorvex\"\nUpdateURL=\"" +
                           server.url(QStringLiteral("version.html")).toUtf8() + "\"\n";
    h = std::make_unique<qvtest::MainWindowHarness>(1, 1, 1, [&](QTemporaryDir& tmp) {
      QDir().mkpath(tmp.filePath(QStringLiteral("program")));
      qvtest::writeFile(tmp.filePath(QStringLiteral("program/cnd.ini")), ini);
    });
    if (!h->started) return false;
    service = &h->window->updater().service();
    qv::UpdateTransferOptions options;
    options.caFile = server.caFile();
    service->setTransferOptions(options);
    return true;
  }
};

TEST(MainWindowUpdate, WithoutAnAddressNothingIsCheckedAndTheMenuItemIsHidden) {
  struct Case {
    const char* name;
    QByteArray ini;  // empty: no cnd.ini
  } cases[] = {
      {"no branding file, built without an address", {}},
      {"branding file without UpdateURL", "AppName=\"Quorvex\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ini.isEmpty() && !qv::builtInUpdateUrl().isEmpty()) continue;  // built with an address
    qvtest::MainWindowHarness h(1, 1, 1, [&](QTemporaryDir& tmp) {
      if (c.ini.isEmpty()) return;
      QDir().mkpath(tmp.filePath(QStringLiteral("program")));
      qvtest::writeFile(tmp.filePath(QStringLiteral("program/cnd.ini")), c.ini);
    });
    ASSERT_TRUE(h.started);
    EXPECT_TRUE(qv::branding().updateUrl.isEmpty());
    QAction* item = h.window->action("actCheckForUpdate");
    ASSERT_TRUE(item);
    qv::UpdateService& service = h.window->updater().service();
    h.window->show();
    // The first showing has been handled, and started no check.
    EXPECT_TRUE(service.updateCheckFlag());
    EXPECT_FALSE(service.busy());
    EXPECT_TRUE(service.productUrl().isEmpty());
    EXPECT_FALSE(item->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.prompt.infos.isEmpty() && h.prompt.errors.isEmpty());
  }
}

TEST(MainWindowUpdate, FirstShowingChecksSilentlyAndTheMenuItemAnswers) {
  UpdateSite s;
  ASSERT_TRUE(s.start(UpdateServer::page({{QStringLiteral("mxVersion"), QStringLiteral("4.7")}})));
  QAction* item = s.h->window->action("actCheckForUpdate");
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->isVisible());
  int ended = 0;
  QObject::connect(s.service, &qv::UpdateService::checkEnded, [&] { ++ended; });

  s.h->window->show();
  ASSERT_TRUE(waitUntil([&] { return ended == 1; }));
  EXPECT_EQ(s.server.requests(), QStringList{QStringLiteral("/version.html")});
  EXPECT_TRUE(s.h->prompt.infos.isEmpty() && s.h->prompt.errors.isEmpty());
  // Showing the window again is no first showing.
  s.h->window->hide();
  s.h->window->show();
  QCoreApplication::processEvents();

  item->trigger();
  ASSERT_TRUE(waitUntil([&] { return ended == 2; }));
  EXPECT_EQ(s.server.requests().size(), 2);
  EXPECT_EQ(s.h->prompt.infos,
            QStringList{QStringLiteral("No updates available. You are using the recent version.")});
}

TEST(MainWindowUpdate, VerifiedDownloadOpensTheInstallerAndEndsWithTheNormalShutdown) {
  const QByteArray package = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(64 * 1024, 'q');
  UpdateSite s;
  ASSERT_TRUE(s.start(QByteArray()));
  s.server.put(QStringLiteral("q.deb"), package);
  s.server.put(QStringLiteral("version.html"),
               UpdateServer::page({{QStringLiteral("mxVersion"), QStringLiteral("4.10")},
                                   {QStringLiteral("mxDownload"), s.server.url(QStringLiteral("q.deb"))},
                                   {QStringLiteral("mxSha256"), qvtest::sha256Hex(package)}}));
  qvtest::UrlRecorder opened({QStringLiteral("file")});
  QSignalSpy closed(s.h->window.get(), &qv::TMainForm::closed);
  s.h->window->tray().show();
  s.h->prompt.answers = {true, true};  // update? open with the installer?

  s.h->window->show();
  ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
  // No tray question: the update window's hand-over is no user's close.
  ASSERT_EQ(s.h->prompt.questions.size(), 2) << s.h->prompt.questions.join(u'|').toStdString();
  EXPECT_EQ(s.h->prompt.questions[0], QStringLiteral("The new version 4.10 is available. Update?"));
  const QString saved = s.h->dataDirectory() + QStringLiteral("/updates/q.deb");
  EXPECT_EQ(qvtest::readFile(saved), package);
  ASSERT_EQ(opened.opened.size(), 1);
  EXPECT_EQ(opened.opened[0].toLocalFile(), saved);
  EXPECT_FALSE(s.h->window->quitAtOnce());  // the shutdown steps run
  EXPECT_FALSE(s.h->window->isVisible());
  EXPECT_FALSE(s.h->window->updater().window().isVisible());
}

}  // namespace
