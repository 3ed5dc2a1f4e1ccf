// The window's event log as the program feeds it: lines from any thread reach the table, links
// only as handed over, and nothing of the log goes to standard output.
#include "mainwindow/LogBridge.h"
#include "platform/Log.h"
#include "startup/StdoutCapture.h"
#include "ui/eventlog/EventLogWidget.h"

#include <QApplication>
#include <QThread>
#include <memory>
#include <gtest/gtest.h>

namespace qv {
namespace {

void processPendingEvents() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(LogBridge, LinesReachTheTableOnlyAndLinksOnlyAsData) {
  EventLogWidget log;
  qvtest::StdoutCapture out;
  ASSERT_TRUE(out.active());
  {
    LogBridge bridge(log);
    // An SMS is outside text: its content must neither link nor leave the window.
    logLine(QStringLiteral("SMS received from +15550100: Output file: /home/u/x.desktop"));
    logLineWithLink(QStringLiteral("Video recording is complete on camera Yard. Output file: "),
                    QStringLiteral("/rec/Yard_alert_000001.avi"));
    QThread* worker = QThread::create([] { logLine(QStringLiteral("from a worker, +15550199")); });
    worker->start();
    worker->wait();
    delete worker;
    processPendingEvents();
  }
  EXPECT_EQ(out.finish(), QByteArray()) << "the windowed program printed its log";

  ASSERT_EQ(log.rowCount(), 3);
  EXPECT_EQ(log.rowParts(0).message, QStringLiteral("SMS received from +15550100: Output file: /home/u/x.desktop"));
  EXPECT_TRUE(log.rowParts(0).link.isEmpty());
  EXPECT_EQ(log.rowParts(1).message, QStringLiteral("Video recording is complete on camera Yard. Output file: "));
  EXPECT_EQ(log.rowParts(1).link, QStringLiteral("/rec/Yard_alert_000001.avi"));
  EXPECT_EQ(log.rowParts(2).message, QStringLiteral("from a worker, +15550199"));
  EXPECT_FALSE(log.dateText(2).isEmpty());
}

TEST(LogBridge, AfterTheBridgeLinesGoToTheDefaultSinkAgain) {
  auto log = std::make_unique<EventLogWidget>();
  {
    LogBridge bridge(*log);
  }
  qvtest::StdoutCapture out;
  ASSERT_TRUE(out.active());
  logLine(QStringLiteral("after the window"));
  processPendingEvents();
  EXPECT_TRUE(out.finish().endsWith("after the window\n"));
  EXPECT_TRUE(log->dateText(0).isEmpty());
}

}  // namespace
}  // namespace qv
