// The signals that end the program: SIGTERM, SIGHUP and SIGINT ask for the clean shutdown; a
// repeat of the same request (a supervisor signalling the program and then its group) is not
// "end at once"; Ctrl+C twice or a late signal is.
#include "app/SignalShutdown.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

namespace {

using qv::RepeatedSignal;

TEST(SignalShutdown, ARepeatWithinTwoSecondsIsTheSameRequestUnlessItIsCtrlC) {
  const struct {
    const char* name;
    int first;
    int repeat;
    std::int64_t since_ms;
    RepeatedSignal expected;
  } cases[] = {
      {"timeout: program, then its group", SIGTERM, SIGTERM, 0, RepeatedSignal::SameRequest},
      {"supervisor half a second later", SIGTERM, SIGTERM, 500, RepeatedSignal::SameRequest},
      {"at two seconds", SIGTERM, SIGTERM, 2000, RepeatedSignal::SameRequest},
      {"just after two seconds", SIGTERM, SIGTERM, 2001, RepeatedSignal::EndNow},
      {"a minute later", SIGTERM, SIGTERM, 60000, RepeatedSignal::EndNow},
      {"hang-up after terminate", SIGTERM, SIGHUP, 300, RepeatedSignal::SameRequest},
      {"terminate after hang-up", SIGHUP, SIGTERM, 300, RepeatedSignal::SameRequest},
      {"hang-up twice, late", SIGHUP, SIGHUP, 2500, RepeatedSignal::EndNow},
      {"terminate after Ctrl+C", SIGINT, SIGTERM, 300, RepeatedSignal::SameRequest},
      {"Ctrl+C twice, quickly", SIGINT, SIGINT, 100, RepeatedSignal::EndNow},
      {"Ctrl+C during a terminate", SIGTERM, SIGINT, 100, RepeatedSignal::EndNow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qv::classifyRepeatedSignal(c.first, c.repeat, c.since_ms), c.expected);
  }
}

// Real signals through the real handler: the shutdown is asked for once, and the process lives on.
TEST(SignalShutdown, HangUpAsksForTheShutdownAndItsRepeatIsIgnored) {
  const struct {
    const char* name;
    int first;
    int repeat;
  } cases[] = {
      {"SIGHUP, then SIGHUP", SIGHUP, SIGHUP},
      {"SIGTERM, then SIGTERM", SIGTERM, SIGTERM},
      {"SIGHUP, then SIGTERM", SIGHUP, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    qv::SignalShutdown guard([&] { ++asked; });
    ASSERT_EQ(std::raise(c.first), 0);
    ASSERT_EQ(std::raise(c.repeat), 0);  // the handler runs before raise returns
    QElapsedTimer waited;
    waited.start();
    while (asked == 0 && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
  }
}

TEST(SignalShutdownDeathTest, CtrlCTwiceEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qv::SignalShutdown guard([] {});
        std::raise(SIGINT);
        std::raise(SIGINT);
      },
      ::testing::ExitedWithCode(128 + SIGINT), "");
}

}  // namespace
