// The SMS command poll: when it starts, that it runs one at a time, that the worker acts on the
// cameras only through the GUI thread, and that replies follow all the actions in order.
#include "FakeCameras.h"

#include "alerts/SmsCommandPoller.h"
#include "alerts/SmsRelay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>

using namespace qv;
using qvtest::FakeCamera;
using qvtest::FakeCameras;

namespace {

// Each send is recorded with the thread it ran on, so the test can show replies leave the GUI
// thread.
struct SentReply {
  QString phone, text;
  QThread* thread;
};

// getSms checks the credentials, the 500-unit length, and that the buffer arrives blank. It counts
// the poll, then waits on hold if one is set, and writes inbox. sendSms always writes "Out of
// credit" but reports failure only for "000111".
struct Gateway {
  QString inbox;
  unsigned char getResult = 1;
  QSemaphore* hold = nullptr;  // when set, GetSMS waits for it
  QMutex mutex;
  QVector<SentReply> sent;
  int polls = 0;

  SmsGatewayCalls calls() {
    SmsGatewayCalls g;
    g.getSms = [this](const char16_t* user, const char16_t* key, char16_t* buffer, int length) -> unsigned char {
      EXPECT_EQ(readNulTerminated(user), "pollUser");
      EXPECT_EQ(readNulTerminated(key), "pollKey");
      EXPECT_EQ(length, 500);
      for (int i = 0; i < length; ++i) EXPECT_EQ(buffer[i], u' ') << "buffer not blank at " << i;
      {
        QMutexLocker lock(&mutex);
        ++polls;
      }
      if (hold) hold->acquire();
      writeToBuffer(inbox, buffer, length);
      return getResult;
    };
    g.sendSms = [this](const char16_t*, const char16_t*, const char16_t* phone, const char16_t* text, char16_t* r,
                       int n) -> unsigned char {
      QMutexLocker lock(&mutex);
      sent.append({readNulTerminated(phone), readNulTerminated(text), QThread::currentThread()});
      writeToBuffer("Out of credit", r, n);
      return readNulTerminated(phone) == "000111" ? 0 : 1;
    };
    return g;
  }
};

SmsPollSettings enabledSettings() {
  SmsPollSettings s;
  s.SMS_ControlEnabled = true;
  s.SMS_Username = "pollUser";
  s.SMS_APIKey = "pollKey";
  return s;
}

}  // namespace

// The owner's "off Garden" is acted on and gets a reply. Porch's number sends "HELLO", which is
// not recognized. A stranger's "on" is refused without a reply. The failed reply to 000111 is
// logged after every command's lines, and sends run off the GUI thread.
TEST(SmsPoller, ActsOnTheGuiThreadThenRepliesInOrder) {
  FakeCameras cameras({{"Garden", true, true, true, "447700900123"}, {"Porch", true, true, false, "000111"}});
  Gateway gateway;
  gateway.inbox = "off Garden{#}447700900123{#}03/05/24 07:08:09{#}"
                  "HELLO{#}000111{#}03/05/24 07:08:10{#}"
                  "on{#}999999{#}03/05/24 07:08:11{#}";
  QStringList emailed;
  SmsCommandPoller poller(cameras, enabledSettings, [] { return false; },
                          [&](const EmailJob& job) { emailed.append(job.cameraTitle); }, gateway.calls());
  ASSERT_TRUE(poller.onTimer());
  poller.waitForPoll();
  EXPECT_FALSE(poller.isChecking());

  EXPECT_TRUE(cameras.allCallsOn(QCoreApplication::instance()->thread()));
  EXPECT_EQ(cameras.events(), (QStringList{
                                  "log SMS Command is received: off Garden",
                                  "stop Garden",
                                  "log SMS Command is received: HELLO",
                                  "log SMS Command is not recognized: HELLO",
                                  "log SMS Command is received: on",
                                  "log SMS Command is refused, the sender is not a phone number of any camera: 999999",
                                  "log ERROR: Could not send sms to 000111. Out of credit",
                              }));
  EXPECT_TRUE(cameras.cams[1].monitoring);  // the refused "on" changed nothing
  ASSERT_EQ(gateway.sent.size(), 2);
  EXPECT_EQ(gateway.sent[0].phone, "447700900123");
  EXPECT_EQ(gateway.sent[0].text, "Monitoring is stopped on cameras:Garden, ");
  EXPECT_EQ(gateway.sent[1].phone, "000111");
  EXPECT_EQ(gateway.sent[1].text, "SMS Command is not recognized: HELLO");
  EXPECT_NE(gateway.sent[0].thread, QCoreApplication::instance()->thread());
}

// onTimer returns false with no cameras, with control disabled, or while closing.
TEST(SmsPoller, StartsOnlyWhenEnabledIdleAndNotClosing) {
  Gateway gateway;
  bool closing = false;
  SmsPollSettings settings = enabledSettings();
  FakeCameras none({});
  FakeCameras one({{"Garden", true, true, true, "1"}});
  {
    SmsCommandPoller poller(none, [&] { return settings; }, [&] { return closing; }, {}, gateway.calls());
    EXPECT_FALSE(poller.onTimer());  // no cameras
  }
  SmsCommandPoller poller(one, [&] { return settings; }, [&] { return closing; }, {}, gateway.calls());
  settings.SMS_ControlEnabled = false;
  EXPECT_FALSE(poller.onTimer());
  settings.SMS_ControlEnabled = true;
  closing = true;
  EXPECT_FALSE(poller.onTimer());
  closing = false;

  QSemaphore hold;
  gateway.hold = &hold;
  ASSERT_TRUE(poller.onTimer());
  EXPECT_TRUE(poller.isChecking());
  // While the first GetSMS is held, a second tick starts nothing.
  EXPECT_FALSE(poller.onTimer());  // one poll at a time
  hold.release();
  poller.waitForPoll();
  EXPECT_FALSE(poller.isChecking());
  // The permit is released in advance so the second poll's GetSMS does not block.
  hold.release();
  ASSERT_TRUE(poller.onTimer());
  poller.waitForPoll();
  EXPECT_EQ(gateway.polls, 2);
}

// With a failed result, the buffer is not parsed, even though its content reads as a valid
// command.
TEST(SmsPoller, FailedFetchIsSilent) {
  FakeCameras cameras({{"Garden", true, true, true, "447700900123"}});
  Gateway gateway;
  gateway.getResult = 0;
  gateway.inbox = "off{#}447700900123{#}03/05/24 07:08:09{#}";  // a diagnostic that looks like a message
  SmsCommandPoller poller(cameras, enabledSettings, [] { return false; }, {}, gateway.calls());
  ASSERT_TRUE(poller.onTimer());
  poller.waitForPoll();
  EXPECT_TRUE(cameras.events().isEmpty());
  EXPECT_TRUE(gateway.sent.isEmpty());
  EXPECT_FALSE(poller.isChecking());
}

// Whether the throw happens on the GUI thread or on the worker, the poll stops there. The second
// command and any reply are dropped, the checking flag clears, and the next tick can poll again.
TEST(SmsPoller, AnExceptionEndsThePollNotTheProgram) {
  // A camera action that throws on the GUI thread, and a gateway that throws on the worker.
  struct ThrowingCameras : FakeCameras {
    using FakeCameras::FakeCameras;
    void setMonitoring(int, bool) override { throw std::runtime_error("engine gone"); }
  };
  struct Case {
    const char* name;
    bool gatewayThrows;
  } cases[] = {{"camera action throws", false}, {"gateway throws", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowingCameras cameras({{"Garden", true, true, true, "447700900123"}});
    Gateway gateway;
    gateway.inbox = "off{#}447700900123{#}03/05/24 07:08:09{#}status{#}447700900123{#}03/05/24 07:08:10{#}";
    SmsGatewayCalls calls = gateway.calls();
    if (c.gatewayThrows) calls.getSms = [](const char16_t*, const char16_t*, char16_t*, int) -> unsigned char {
      throw std::bad_alloc();
    };
    SmsCommandPoller poller(cameras, enabledSettings, [] { return false; }, {}, calls);
    ASSERT_TRUE(poller.onTimer());
    poller.waitForPoll();
    // The rest of the poll is dropped: no second command, no reply.
    EXPECT_FALSE(cameras.events().contains("log SMS Command is received: status"));
    EXPECT_TRUE(gateway.sent.isEmpty());
    EXPECT_FALSE(poller.isChecking());
    // The next tick polls again.
    EXPECT_TRUE(poller.onTimer());
    poller.waitForPoll();
  }
}
