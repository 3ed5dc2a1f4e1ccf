// The web site's login while the General settings dialog is open: accounts typed there log in
// once OK has saved them, never before, and never after Cancel. The site runs over the dialog's
// settings record as in the program, served on loopback, each request answered on this (GUI)
// thread.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <chrono>
#include <future>

#include "HttpTestClient.h"
#include "SettingsHarness.h"
#include "web/LiveJpeg.h"
#include "web/WebCameras.h"
#include "web/WebHttpServer.h"
#include "web/WebSite.h"

using namespace qvtest;
using Page = qv::TGenSettingsForm::Page;

namespace {

class NoCameras final : public qv::WebCameras {
public:
  int count() const override { return 0; }
  QString title(int) const override { return {}; }
  bool monitoring(int) const override { return false; }
  bool recording(int) const override { return false; }
  void toggleMonitoring(int) override {}
  void toggleRecording(int) override {}
  void startMove(int, const QString&, bool) override {}
  void stopMove(int, const QString&) override {}
  QImage lastFrame(int) const override { return {}; }
};

TEST(GenSettingsWebLogin, TypedPasswordsLogInOnlyOnceSaved) {
  SettingsHarness h;
  h.settings.AdminUser = {QStringLiteral("admin"), QStringLiteral("before")};
  NoCameras cameras;
  qv::WebState state;
  QElapsedTimer clock;
  clock.start();
  qv::LiveJpeg live(state, cameras, QByteArrayLiteral("placeholder"),
                    [&] { return clock.elapsed() + 1; });
  qv::WebSite::Parts parts;
  parts.state = &state;
  parts.cameras = &cameras;
  parts.live = &live;
  // What the program's web service checks: the saved accounts.
  parts.accounts = [&h] {
    qv::WebAccounts a;
    a.saved.admin = h.settings.AdminUser;
    a.saved.standard = h.settings.LimitedUsers;
    return a;
  };
  parts.nowMs = [&clock] { return clock.elapsed() + 1; };
  parts.appTitle = QStringLiteral("Quorvex");
  qv::WebSite site(std::move(parts), qv::WebResources::load());
  qv::WebHttpServer server([&site](const qv::WebRequest& r, qv::WebHttpServer::Respond respond) {
    QMetaObject::invokeMethod(qApp, [&site, r, respond] { respond(site.respond(r)); });
  });
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0)) << server.errorText().toStdString();
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/camera?id=0";
  auto status = [&](const char* login) {
    std::future<int> f = std::async(std::launch::async, [&] {
      HttpOptions o;
      o.headers = {basicAuth(login)};
      return httpRequest(url, o).status;
    });
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    return f.get();
  };

  auto form = h.open(Page::Users);
  form->adminPasswordEdit()->setText(QStringLiteral("typed"));
  form->addUserButton()->click();
  form->selectedPasswordEdit()->setText(QStringLiteral("w"));
  struct Case {
    const char* login;
    int whileTyped, afterOk;
  } cases[] = {{"admin:typed", 401, 200}, {"user1:w", 401, 200}, {"admin:before", 200, 401}};
  for (const Case& c : cases) EXPECT_EQ(status(c.login), c.whileTyped) << c.login;
  form->okButton()->click();
  ASSERT_EQ(h.saves, 1);
  for (const Case& c : cases) EXPECT_EQ(status(c.login), c.afterOk) << c.login;

  // Typed again, then Cancel: the saved password stays the only one.
  auto again = h.open(Page::Users);
  again->adminPasswordEdit()->setText(QStringLiteral("other"));
  EXPECT_EQ(status("admin:other"), 401);
  again->cancelButton()->click();
  EXPECT_EQ(status("admin:other"), 401);
  EXPECT_EQ(status("admin:typed"), 200);
}

}  // namespace
