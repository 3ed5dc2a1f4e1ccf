// The background checks in simulated time: when they run, how often, and when they stop. The
// routine's outside calls answer from memory; their worker still runs them off this thread.
#include <gtest/gtest.h>

#include <atomic>

#include "RoutingHarness.h"
#include "SimulatedTimers.h"
#include "program/routing/BackgroundRoutingChecks.h"

using qv::BackgroundRoutingChecks;
using qv::WebRouting;
using qvtest::RoutingHarness;

namespace {

// Outside calls that fail (no Internet) until run number `succeedFrom`, counted.
struct ScriptedWorld {
  std::atomic<int> runs{0};
  int succeedFrom = 1000;
  qv::WebRoutingCalls calls() {
    qv::WebRoutingCalls c;
    c.localAddress = [] { return QStringLiteral("192.168.1.20"); };
    c.externalAddress = [this](const std::atomic<bool>&) {
      return ++runs >= succeedFrom ? QStringLiteral("203.0.113.5") : QString();
    };
    c.internetCheck = [](const std::atomic<bool>&) { return true; };
    c.visibilityTest = [](const QString&, const QString&, int, const QString&,
                          const std::atomic<bool>&) { return true; };
    c.addPortMapping = [](int, const QString&) { return true; };
    c.removePortMapping = [](int) {};
    return c;
  }
};

struct Fixture {
  qv::ManualClock clock;
  qvtest::SimulatedTimers timers{clock};
  ScriptedWorld world;
  std::unique_ptr<RoutingHarness> h;
  bool closing = false;
  std::unique_ptr<BackgroundRoutingChecks> checks;

  explicit Fixture(int succeedFrom = 1000) {
    world.succeedFrom = succeedFrom;
    h = std::make_unique<RoutingHarness>(world.calls());
    checks = std::make_unique<BackgroundRoutingChecks>(
        timers, *h->routing, [this] { return h->allowFromWeb; }, [this] { return closing; });
  }
  ~Fixture() {
    checks.reset();
    h.reset();
  }
  // Advances simulated time and lets every run that started finish before the next tick.
  void advance(qint64 ms) {
    const qint64 end = timers.nowMs() + ms;
    while (timers.nowMs() < end) {
      timers.advanceMSecs(std::min<qint64>(1000, end - timers.nowMs()));
      const int started = h->routing->backgroundRuns();
      ASSERT_TRUE(h->waitFinished(started));
    }
  }
};

}  // namespace

TEST(BackgroundRoutingChecks, FirstAfterFiveSecondsThenEveryThirtyAtMostSix) {
  Fixture f;
  f.checks->start();
  f.advance(4999);
  EXPECT_EQ(f.h->routing->backgroundRuns(), 0);
  f.advance(1);
  EXPECT_EQ(f.h->routing->backgroundRuns(), 1);
  f.advance(29999);
  EXPECT_EQ(f.h->routing->backgroundRuns(), 1);
  f.advance(1);
  EXPECT_EQ(f.h->routing->backgroundRuns(), 2);
  f.advance(10 * 30000);
  EXPECT_EQ(f.h->routing->backgroundRuns(), 6);
  EXPECT_EQ(f.world.runs.load(), 6);
  EXPECT_EQ(f.h->routing->state(), WebRouting::NoInternet);
  // Each failure went to the event log, none to a window.
  EXPECT_EQ(f.h->logLines().size(), 6);
  EXPECT_TRUE(f.h->record.steps.isEmpty());
}

TEST(BackgroundRoutingChecks, StopForGoodAfterTheFirstSuccess) {
  Fixture f(2);
  f.checks->start();
  f.advance(5000 + 30000);
  EXPECT_EQ(f.h->routing->state(), WebRouting::Configured);
  f.advance(30000);
  EXPECT_FALSE(f.checks->active());
  f.advance(10 * 30000);
  EXPECT_EQ(f.world.runs.load(), 2);
}

TEST(BackgroundRoutingChecks, NothingRunsWhileNotAllowedClosingOrBusy) {
  {
    Fixture f;
    f.h->allowFromWeb = false;
    f.checks->start();
    f.advance(200000);
    EXPECT_EQ(f.world.runs.load(), 0);
    // Allowed later: the timer was still running, so checks begin at its next tick.
    f.h->allowFromWeb = true;
    f.advance(5000);
    EXPECT_EQ(f.world.runs.load(), 1);
  }
  {
    Fixture f;
    f.closing = true;
    f.checks->start();
    f.advance(200000);
    EXPECT_EQ(f.world.runs.load(), 0);
  }
  {
    Fixture f;
    // The window's run is going: the tick leaves it alone and does not count.
    ASSERT_TRUE(f.h->routing->run(true));
    f.checks->start();
    f.checks->tick();
    EXPECT_EQ(f.h->routing->backgroundRuns(), 0);
    ASSERT_TRUE(f.h->waitFinished());
    f.checks->stop();
    f.advance(200000);
    EXPECT_EQ(f.world.runs.load(), 1);
  }
}
