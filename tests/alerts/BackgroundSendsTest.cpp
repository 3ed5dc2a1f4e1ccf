// Sends off the GUI thread: results come back on the GUI thread, a failing send ends only its
// worker, and shutdown stops what can stop and abandons the rest within its limit.
#include "alerts/BackgroundSends.h"
#include "alerts/NetworkAbort.h"
#include "alerts/SmsAlert.h"
#include "alerts/SmsRelay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <memory>

using namespace qv;
using namespace std::chrono_literals;

TEST(BackgroundSends, WorkRunsOnAWorkerAndItsResultOnTheGuiThread) {
  BackgroundSends sends;
  QThread* gui = QThread::currentThread();
  std::atomic<QThread*> worker{nullptr};
  QThread* resultThread = nullptr;
  int results = 0;
  ASSERT_TRUE(sends.start([&]() -> BackgroundSends::GuiPart {
    worker = QThread::currentThread();
    return [&] {
      resultThread = QThread::currentThread();
      ++results;
    };
  }));
  // A send that throws ends its worker and nothing else.
  ASSERT_TRUE(sends.start([]() -> BackgroundSends::GuiPart { throw std::runtime_error("peer vanished"); }));
  EXPECT_TRUE(sends.waitForAll(10s));
  EXPECT_EQ(sends.running(), 0);
  EXPECT_EQ(results, 1);
  EXPECT_NE(worker.load(), gui);
  EXPECT_EQ(resultThread, gui);
}

TEST(BackgroundSends, ShutdownStopsTransfersAndAbandonsTheRest) {
  BackgroundSends sends;
  // One send behaves like a transfer (it checks the abort flag), one is stuck where it cannot.
  auto stuck = std::make_shared<QSemaphore>();
  auto stuckResultRan = std::make_shared<std::atomic<bool>>(false);
  bool stoppedResultRan = false;
  QSemaphore bothRunning;
  ASSERT_TRUE(sends.start([&]() -> BackgroundSends::GuiPart {
    bothRunning.release();
    while (!networkAbortRequested()) QThread::msleep(5);
    return [&] { stoppedResultRan = true; };
  }));
  auto stuckEnding = std::make_shared<QSemaphore>();
  ASSERT_TRUE(sends.start([stuck, stuckEnding, stuckResultRan, &bothRunning]() -> BackgroundSends::GuiPart {
    bothRunning.release();
    stuck->acquire();
    stuckEnding->release();
    return [stuckResultRan] { *stuckResultRan = true; };
  }));
  ASSERT_TRUE(bothRunning.tryAcquire(2, 10000));

  EXPECT_FALSE(sends.shutdown(300ms));
  EXPECT_TRUE(stoppedResultRan);
  EXPECT_EQ(sends.running(), 0);
  // Nothing new starts after shutdown.
  bool ran = false;
  EXPECT_FALSE(sends.start([&]() -> BackgroundSends::GuiPart {
    ran = true;
    return {};
  }));
  // The abandoned send finishes later; its result is dropped.
  stuck->release();
  ASSERT_TRUE(stuckEnding->tryAcquire(1, 10000));
  QThread::msleep(50);  // its hand-back, were there still a receiver, would be posted by now
  QCoreApplication::processEvents();
  EXPECT_FALSE(*stuckResultRan);
  EXPECT_FALSE(ran);
}

TEST(BackgroundSends, TestSmsResultArrivesOnTheGuiThread) {
  BackgroundSends sends;
  SmsGatewayCalls gateway;
  std::atomic<QThread*> sentFrom{nullptr};
  gateway.sendSms = [&](const char16_t*, const char16_t*, const char16_t*, const char16_t*, char16_t* r,
                        int n) -> unsigned char {
    sentFrom = QThread::currentThread();
    writeToBuffer("HTTP 401: Wrong username", r, n);
    return 0;
  };
  TestSmsResult result;
  QThread* shownOn = nullptr;
  ASSERT_TRUE(startTestSms(sends, "u", "k", "123", "Quorvex",
                           [&](const TestSmsResult& r) {
                             result = r;
                             shownOn = QThread::currentThread();
                           },
                           gateway));
  EXPECT_TRUE(sends.waitForAll(10s));
  EXPECT_NE(sentFrom.load(), QThread::currentThread());
  EXPECT_EQ(shownOn, QThread::currentThread());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Quorvex failed to send sms to 123. HTTP 401: Wrong username");
}
