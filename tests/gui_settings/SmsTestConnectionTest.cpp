// "Test Connection" on the SMS page: the read-only account check, off the GUI thread, against
// the fake TextMagic service and against a service that stalls and then hangs up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include "FixtureServers.h"
#include "SettingsHarness.h"
#include "ui/settings/SmsAccountCheck.h"

using namespace qv;
using namespace qvtest;
using Page = TGenSettingsForm::Page;

namespace {

// Accepts connections and answers nothing until released; then hangs up.
class StallingServer {
public:
  // Binds to loopback with port 0 so the system picks a free port, read back by getsockname. The
  // thread accepts once, marks it, then holds that socket open without reading or writing until
  // release(). A client therefore sees a connection that never answers. The backlog of 4 lets
  // further connections queue, but they are never accepted.
  StallingServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_listen, 4);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    // getsockname gives the port in network byte order.
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] {
      const int c = ::accept(m_listen, nullptr, nullptr);
      // Only a successful accept sets the flag, so a test waiting on accepted() knows the check
      // has reached this server.
      if (c >= 0) m_accepted = true;
      while (!m_release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (c >= 0) ::close(c);
    });
  }
  // Release first so the thread's wait loop can end, shut the listening socket so the thread is
  // not left waiting in accept when no client came, and join before the descriptor is closed under
  // it.
  ~StallingServer() {
    release();
    ::shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
  }
  void release() { m_release = true; }
  bool accepted() const { return m_accepted; }
  int port() const { return m_port; }

private:
  int m_listen = -1;
  int m_port = 0;
  // Atomic because the server thread writes these while the test thread reads them.
  std::atomic<bool> m_release{false};
  std::atomic<bool> m_accepted{false};
  std::thread m_thread;
};

// Blocks the caller but runs a local event loop until the reply finishes, so Qt's networking keeps
// working; returns whatever body arrived. Used for the fixture's /_test endpoints.
QByteArray http(const QByteArray& verb, const QString& url, const QByteArray& body = {}) {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(url)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QNetworkReply* reply = manager.sendCustomRequest(request, verb, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const QByteArray data = reply->readAll();
  reply->deleteLater();
  return data;
}

// Polls every 10 ms with QTest::qWait, which processes events, so answers queued from the worker
// thread reach the dialog during the wait. The result is the condition checked once more, so one
// met right at the deadline still counts.
bool waitFor(const std::function<bool()>& done, int limitMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < limitMs) QTest::qWait(10);
  return done();
}

class SmsConnectionTest : public ::testing::Test {
protected:
  // The variable outlives the test, so a later test that does not set it would aim at this test's
  // server, which is gone.
  void TearDown() override { qunsetenv("QUORVEX_TEXTMAGIC_URL"); }

  // h.check must be set before open(): context() copies the function into the dialog when it is
  // built.
  std::unique_ptr<TGenSettingsForm> openWith(SettingsHarness& h, const QString& key) {
    h.settings.SMS_ControlEnabled = true;
    h.settings.SMS_Username = "tm_user";
    h.settings.SMS_APIKey = key;
    h.check = &checkTextMagicAccount;
    return h.open(Page::SmsCommands);
  }
};

}  // namespace

TEST_F(SmsConnectionTest, TheCheckReadsTheAccountWithoutTakingTheWaitingCommands) {
  FixtureProcess service;
  ASSERT_TRUE(service.start("alerts/fake_textmagic.py", {"--user", "tm_user", "--key", "tm_key"}))
      << service.errorText().toStdString();
  const QString base = QStringLiteral("http://127.0.0.1:%1").arg(service.port());
  qputenv("QUORVEX_TEXTMAGIC_URL", base.toUtf8());
  // One waiting inbound command in the fake service's queue; the end of the test shows the checks
  // left it there.
  http(
      "POST", base + "/_test/inbound",
      QJsonDocument(QJsonArray{QJsonObject{{"text", "OFF"}, {"sender", "447700900123"}}}).toJson());

  struct Case {
    const char* key;
    bool ok;
  };
  // Both cases share one service, so its request log at the end holds both checks. Only "tm_key"
  // matches the service's --key.
  for (const Case c : {Case{"tm_key", true}, Case{"wrong", false}}) {
    SCOPED_TRACE(c.key);
    SettingsHarness h;
    auto form = openWith(h, c.key);
    form->testConnectionButton()->click();
    // Either outcome ends the wait; the branch below then checks which one came.
    ASSERT_TRUE(waitFor([&] { return !h.prompt.infos.isEmpty() || !h.prompt.errors.isEmpty(); }));
    if (c.ok) {
      EXPECT_EQ(h.prompt.infos, QStringList{"Connected successfully!"});
      EXPECT_TRUE(h.prompt.errors.isEmpty());
    } else {
      ASSERT_EQ(h.prompt.errors.size(), 1);
      EXPECT_TRUE(h.prompt.errors[0].startsWith("Could not connect to your TextMagic account"));
      // Comparing lengths rather than text keeps the test free of the service's wording.
      EXPECT_GT(h.prompt.errors[0].size(), QString("Could not connect to your TextMagic account "
                                                   "(www.textmagic.com) to receive inbound SMS. ")
                                               .size())
          << "the gateway's diagnostic follows";
    }
    EXPECT_TRUE(form->testConnectionButton()->isEnabled());
  }

  const QJsonObject state = QJsonDocument::fromJson(http("GET", base + "/_test/state")).object();
  EXPECT_EQ(state["inbound"].toArray().size(), 1)
      << "the waiting command is still there for the poll";
  int reads = 0;
  for (const auto& r : state["requests"].toArray()) {
    EXPECT_NE(r.toObject()["method"].toString(), "DELETE");
    if (r.toObject()["path"].toString().startsWith("/api/v2/replies")) ++reads;
  }
  // One read of /api/v2/replies per check gives 2 for the two cases.
  EXPECT_EQ(reads, 2);
}

TEST_F(SmsConnectionTest, AStallingServiceLeavesTheWindowResponsiveWithTheButtonHeld) {
  StallingServer stall;
  qputenv("QUORVEX_TEXTMAGIC_URL",
          QStringLiteral("http://127.0.0.1:%1").arg(stall.port()).toUtf8());
  SettingsHarness h;
  auto form = openWith(h, "tm_key");
  form->testConnectionButton()->click();
  // Only once the server has accepted is the check known to be waiting on it.
  ASSERT_TRUE(waitFor([&] { return stall.accepted(); }));

  // The GUI thread keeps turning while the service says nothing.
  int ticks = 0;
  // The timer ticks only while the GUI thread's event loop runs, so ten ticks within 5 s show that
  // the check does not block it.
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  ASSERT_TRUE(waitFor([&] { return ticks >= 10; }, 5000));
  EXPECT_FALSE(form->testConnectionButton()->isEnabled());
  EXPECT_TRUE(form->connectionTestRunning());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_TRUE(h.prompt.infos.isEmpty());
  EXPECT_TRUE(h.prompt.errors.isEmpty());
  form->testConnectionButton()->click();  // held: no second check
  EXPECT_TRUE(h.prompt.errors.isEmpty());

  stall.release();  // hangs up without an answer
  // A hang-up without an answer yields exactly one error and restores the button, the running flag
  // and the cursor.
  ASSERT_TRUE(waitFor([&] { return !h.prompt.errors.isEmpty(); }));
  EXPECT_EQ(h.prompt.errors.size(), 1);
  EXPECT_TRUE(h.prompt.infos.isEmpty());
  EXPECT_TRUE(form->testConnectionButton()->isEnabled());
  EXPECT_FALSE(form->connectionTestRunning());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SmsConnectionTest, ClosingTheWindowDuringTheCheckDropsItsAnswer) {
  StallingServer stall;
  qputenv("QUORVEX_TEXTMAGIC_URL",
          QStringLiteral("http://127.0.0.1:%1").arg(stall.port()).toUtf8());
  SettingsHarness h;
  auto form = openWith(h, "tm_key");
  form->testConnectionButton()->click();
  ASSERT_TRUE(waitFor([&] { return stall.accepted(); }));
  // Cancel closes the dialog while the worker still waits; the release then lets the worker end
  // with a failure.
  form->cancelButton()->click();
  stall.release();
  form.reset();  // waits for the worker; its queued answer goes with the window
  // Gives any answer still queued time to arrive; none may reach the prompt, and the wait cursor
  // must be gone.
  QTest::qWait(50);
  EXPECT_TRUE(h.prompt.errors.isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
