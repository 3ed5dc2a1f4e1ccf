// "Send Test Email" and "Send Test SMS" never hold up the window: the button is off and the busy
// cursor up while the peer takes its time, the window keeps turning, and the result comes as a
// box once the peer has answered, refused or timed out.
#include <gtest/gtest.h>

#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <mutex>

#include "AlertFixtures.h"
#include "EditorFakes.h"
#include "QtPrinters.h"
#include "alerts/BackgroundSends.h"

using namespace qv;
using edtest::Harness;

namespace {

constexpr int kNotifications = 4;

bool busyCursorShown() {
  const QCursor* c = QApplication::overrideCursor();
  return c && c->shape() == Qt::BusyCursor;
}

// Counts turns of the GUI thread's event loop while it lives.
struct Ticker {
  QTimer timer;
  int ticks = 0;
  Ticker() {
    QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
    timer.start(5);
  }
};

// A gateway that holds every call until the test lets it go, then answers from a script.
struct GatedGateway {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    int released = 0;  // calls allowed to finish
    int entered = 0;
    std::vector<bool> answers;  // per call; beyond the script: success
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  SmsGatewayCalls calls() const {
    SmsGatewayCalls g;
    auto s = state;
    g.sendSms = [s](const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                    char16_t* result, int resultLength) -> unsigned char {
      std::unique_lock lock(s->m);
      const int me = s->entered++;
      s->cv.notify_all();
      s->cv.wait(lock, [&] { return s->released > me; });
      const bool ok = me < int(s->answers.size()) ? s->answers[size_t(me)] : true;
      if (!ok && resultLength > 16) {
        const char16_t text[] = u"HTTP 503 busy";
        std::copy(std::begin(text), std::end(text), result);
      }
      return ok ? 1 : 0;
    };
    return g;
  }
  void release() {
    std::lock_guard lock(state->m);
    ++state->released;
    state->cv.notify_all();
  }
  void releaseAll() {
    std::lock_guard lock(state->m);
    state->released = 1 << 20;
    state->cv.notify_all();
  }
};

TCameraSettings mailCamera(int port) {
  TCameraSettings s = edtest::editorDefaults();
  s.notification_SendToEmail = true;
  s.notification_SMTPHost = QStringLiteral("127.0.0.1");
  s.notification_SMTPPort = port;
  s.notification_SMTPFrom = QStringLiteral("cam@example.org");
  s.notification_SMTPRecipient = QStringLiteral("owner@example.org");
  s.notification_SMTPAuthentication = false;
  return s;
}

}  // namespace

TEST(CameraEditorTestEmail, ButtonWaitsForThePeerWithoutBlockingTheWindow) {
  enum class Peer { Stalls, Refuses, AnswersLate };
  struct Case {
    const char* name;
    Peer peer;
    bool ok;
  };
  for (const Case c : {Case{"stalls", Peer::Stalls, false}, Case{"refuses", Peer::Refuses, false},
                       Case{"answers late", Peer::AnswersLate, true}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir out;
    qvtest::FixtureProcess server;
    int port = 0;
    if (c.peer == Peer::Refuses) {
      port = qvtest::freeLocalPort();
    } else {
      QStringList args{QStringLiteral("--outdir"), out.path()};
      if (c.peer == Peer::Stalls) args << QStringLiteral("--mode") << QStringLiteral("stall");
      if (c.peer == Peer::AnswersLate) args << QStringLiteral("--delay") << QStringLiteral("0.3");
      ASSERT_TRUE(server.startScript(QStringLiteral("smtp_server.py"), args))
          << server.output().constData();
      port = server.port();
    }

    BackgroundSends sends;
    Harness h(&sends, [](CameraEditorContext& ctx) {
      ctx.emailTimeouts.connectMs = 3000;
      ctx.emailTimeouts.readSeconds = 1;
      ctx.emailTimeouts.totalMs = 8000;
    });
    h.editor->cameraToControls(TCamera(mailCamera(port)));
    h.editor->show();
    h.editor->showTab(kNotifications);
    auto* button = h.find<QPushButton>("sendTestEmail");
    ASSERT_TRUE(button->isEnabled());

    Ticker ticker;
    QTest::mouseClick(button, Qt::LeftButton);
    if (c.peer != Peer::Refuses) {
      // The peer has not said a word yet: a send that blocked the window would be over already.
      EXPECT_EQ(h.prompt.boxes(), 0);
      EXPECT_FALSE(button->isEnabled());
      EXPECT_TRUE(busyCursorShown());
      QTest::mouseClick(button, Qt::LeftButton);  // a second click while busy starts nothing
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.prompt.boxes() > 0; }, 30000));
    EXPECT_EQ(sends.running(), 0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    if (c.peer != Peer::Refuses) {
      EXPECT_GT(ticker.ticks, 2) << "the window kept turning while it waited";
    }
    if (c.ok) {
      EXPECT_EQ(h.prompt.infos, QStringList{QStringLiteral("Email has been sent successfully!")});
      EXPECT_EQ(qvtest::waitForMessages(out.path(), 1).size(), 1);
    } else {
      ASSERT_EQ(h.prompt.errors.size(), 1);
      EXPECT_TRUE(h.prompt.errors[0].startsWith(
          QStringLiteral("Quorvex failed to send email to owner@example.org")))
          << h.prompt.errors[0].toStdString();
      EXPECT_TRUE(h.prompt.infos.isEmpty());
    }
  }
}

// An unusable port is said at once; nothing is sent.
TEST(CameraEditorTestEmail, BadPortIsRefusedBeforeSending) {
  BackgroundSends sends;
  Harness h(&sends);
  h.editor->cameraToControls(TCamera(mailCamera(25)));
  h.find<QLineEdit>("smtpPort")->setText(QStringLiteral("70000"));
  h.find<QPushButton>("sendTestEmail")->click();
  EXPECT_EQ(sends.running(), 0);
  EXPECT_EQ(h.prompt.warnings.size(), 1);
  EXPECT_TRUE(h.find<QPushButton>("sendTestEmail")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The gateway fails, then succeeds: each result is shown once the gateway lets go, and the
// button is off meanwhile.
TEST(CameraEditorTestSms, ButtonWaitsForTheGatewayAndShowsEachResult) {
  GatedGateway gateway;
  gateway.state->answers = {false, true};
  BackgroundSends sends;
  Harness h(&sends, [&](CameraEditorContext& ctx) { ctx.smsGateway = gateway.calls(); });
  TCameraSettings s = edtest::editorDefaults();
  s.notification_SendSMS = true;
  s.notification_SMSUsername = QStringLiteral("u");
  s.notification_SMSAPIKey = QStringLiteral("k");
  s.notification_SMSMobilePhoneNumber = QStringLiteral("+15550100");
  h.editor->cameraToControls(TCamera(s));
  h.editor->show();
  auto* button = h.find<QPushButton>("sendTestSms");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Ticker ticker;
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(busyCursorShown());
    // The gateway holds on; the window keeps turning and the button stays off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticker.ticks > 5; }, 10000));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(h.prompt.boxes(), round);
    gateway.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 10000));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(h.prompt.boxes(), round + 1);
  }
  ASSERT_EQ(h.prompt.errors.size(), 1);
  EXPECT_TRUE(h.prompt.errors[0].contains(QStringLiteral("HTTP 503 busy")));
  EXPECT_EQ(h.prompt.infos, QStringList{QStringLiteral("SMS has been sent successfully!")});
}

// The dialog goes away while the gateway still holds the send: no crash, no box for nobody,
// and the busy cursor does not outlive the editor.
TEST(CameraEditorTestSms, EditorGoneBeforeTheAnswer) {
  GatedGateway gateway;
  BackgroundSends sends;
  {
    Harness h(&sends, [&](CameraEditorContext& ctx) { ctx.smsGateway = gateway.calls(); });
    TCameraSettings s = edtest::editorDefaults();
    s.notification_SendSMS = true;
    h.editor->cameraToControls(TCamera(s));
    h.find<QPushButton>("sendTestSms")->click();
    EXPECT_TRUE(busyCursorShown());
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  gateway.releaseAll();
  EXPECT_TRUE(sends.waitForAll(std::chrono::seconds(10)));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
