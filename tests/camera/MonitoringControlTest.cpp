// Schedules, delayed starts, toggles, stop-all and manual recording in simulated time.
#include "RuntimeHarness.h"
#include "camera/runtime/Schedule.h"

#include <gtest/gtest.h>

using qvtest::RuntimeHarness;
using qv::CameraRuntime;
using qv::TCamera;
using qv::TDateTime;
using qv::TShedulerTask;

namespace {

TDateTime at(int y, int m, int d, int hh, int mm, int ss) {
  return TDateTime::fromQDateTime(QDateTime(QDate(y, m, d), QTime(hh, mm, ss)));
}
TDateTime tod(int hh, int mm) { return TDateTime::fromTime(QTime(hh, mm)); }

TEST(Schedule, EntryMatchingTable) {
  // 2024-01-15 is a Monday.
  const TShedulerTask night{qv::sfEveryMonday, {}, tod(22, 0), tod(6, 0)};
  const TShedulerTask office{qv::sfEveryDay, {}, tod(8, 0), tod(17, 0)};
  const TShedulerTask empty{qv::sfEveryDay, {}, tod(9, 0), tod(9, 0)};
  const TShedulerTask once{qv::sfOneTime, TDateTime::fromDate(QDate(2024, 1, 17)), tod(10, 0), tod(11, 0)};
  const TShedulerTask sunday{qv::sfEverySunday, {}, tod(0, 0), tod(23, 59)};
  const TShedulerTask bogus{qv::TShedFrequency(42), {}, tod(0, 0), tod(23, 59)};
  struct Case {
    const char* name;
    TShedulerTask task;
    TDateTime now;
    bool match;
  };
  const Case cases[] = {
      {"Mon 22:00:01", night, at(2024, 1, 15, 22, 0, 1), true},
      {"Mon 23:59:59", night, at(2024, 1, 15, 23, 59, 59), true},
      {"Mon 00:00:00 (after-midnight part, same day)", night, at(2024, 1, 15, 0, 0, 0), true},
      {"Mon 05:59:59", night, at(2024, 1, 15, 5, 59, 59), true},
      {"Mon 22:00:00 exact start", night, at(2024, 1, 15, 22, 0, 0), false},
      {"Mon 06:00:00 exact finish", night, at(2024, 1, 15, 6, 0, 0), false},
      {"Mon 12:00", night, at(2024, 1, 15, 12, 0, 0), false},
      {"Tue 03:00", night, at(2024, 1, 16, 3, 0, 0), false},
      {"every day inside", office, at(2024, 1, 20, 9, 30, 0), true},
      {"every day after", office, at(2024, 1, 20, 17, 0, 1), false},
      {"equal start and finish", empty, at(2024, 1, 15, 9, 0, 0), false},
      {"one time on its date", once, at(2024, 1, 17, 10, 30, 0), true},
      {"one time a day later", once, at(2024, 1, 18, 10, 30, 0), false},
      {"one time outside window", once, at(2024, 1, 17, 11, 30, 0), false},
      {"Sunday on Sunday", sunday, at(2024, 1, 21, 12, 0, 0), true},
      {"Sunday on Monday", sunday, at(2024, 1, 15, 12, 0, 0), false},
      {"unknown frequency", bogus, at(2024, 1, 15, 12, 0, 0), false},
  };
  for (const Case& k : cases) EXPECT_EQ(qv::taskMatches(k.task, k.now), k.match) << k.name;
}

TEST(Schedule, ListNeedsEnabledFlagAndAnyMatch) {
  const QVector<TShedulerTask> tasks{{qv::sfEveryTuesday, {}, tod(1, 0), tod(2, 0)},
                                     {qv::sfEveryMonday, {}, tod(11, 0), tod(13, 0)}};
  const TDateTime monNoon = at(2024, 1, 15, 12, 0, 0);
  EXPECT_TRUE(qv::isScheduledNow(true, tasks, monNoon));
  EXPECT_FALSE(qv::isScheduledNow(false, tasks, monNoon));
  EXPECT_FALSE(qv::isScheduledNow(true, {}, monNoon));
}

TEST(MonitoringControl, ScheduleSwitchesOnChangesOnlyAndWaitsForPictures) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.scheduler_MonitoringEnabled = true;
    c.scheduler_MonitoringTasks = {{qv::sfEveryDay, {}, tod(12, 0), tod(12, 10)}};
  });
  auto& e = h.engine(rt);
  e.state = qv::CameraEngine::State::Down;  // stream down
  h.timers.advanceSecs(5);
  EXPECT_FALSE(e.detector);
  e.state = qv::CameraEngine::State::Previewing;
  h.timers.advanceSecs(1);
  EXPECT_TRUE(e.detector);
  EXPECT_TRUE(e.imageShown(qv::slot::ImageRadar));
  EXPECT_EQ(h.logCount(QStringLiteral("Monitoring is started on camera Cam")), 1);
  // Switched off by hand: the schedule leaves it until its result changes.
  h.state.SelCamIndex = 0;
  qv::MonitoringCommands(h.ctx).toggleMonitoringSelected();
  EXPECT_FALSE(e.detector);
  h.timers.advanceSecs(60);
  EXPECT_FALSE(e.detector);
  h.timers.advanceSecs(600);  // past 12:10
  EXPECT_FALSE(e.detector);
  EXPECT_EQ(h.logCount(QStringLiteral("Monitoring is stopped on camera Cam")), 2);
}

TEST(MonitoringControl, DelayedStartStates) {
  struct Case {
    int delay;
    bool announced;
  };
  for (const Case k : {Case{1, false}, Case{2, false}, Case{30, true}, Case{300, true}}) {
    RuntimeHarness h;
    CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"));
    auto& e = h.engine(rt);
    qv::MonitoringCommands(h.ctx).startMonitoringSelected(k.delay);
    EXPECT_EQ(h.state.SelCamIndex, 0) << "the only camera is selected";
    EXPECT_FALSE(e.detector);
    EXPECT_TRUE(rt.MonitoringStarter.Enabled());
    EXPECT_EQ(e.imageShown(qv::slot::ImageTimer), k.announced) << k.delay;
    EXPECT_EQ(h.logCount(QStringLiteral("will begin in %1 seconds").arg(k.delay)), k.announced ? 1 : 0);
    h.timers.advanceMSecs(k.delay * 1000 - 1);
    EXPECT_FALSE(e.detector) << k.delay;
    h.timers.advanceMSecs(1);
    EXPECT_TRUE(e.detector) << k.delay;
    EXPECT_FALSE(rt.MonitoringStarter.Enabled());
    EXPECT_FALSE(e.imageShown(qv::slot::ImageTimer));
    EXPECT_TRUE(e.imageShown(qv::slot::ImageRadar));
    EXPECT_EQ(h.state.MinTimeOfNextSoundAlarm, h.clock.now());
  }
}

TEST(MonitoringControl, StartingAMonitoredCameraSwitchesItOffFirst) {
  RuntimeHarness h;
  CameraRuntime& a = h.addCamera(QStringLiteral("A"));
  CameraRuntime& b = h.addCamera(QStringLiteral("B"));
  qv::MonitoringCommands cmd(h.ctx);
  cmd.startMonitoringAll(1);
  h.timers.advanceSecs(1);
  ASSERT_TRUE(h.engine(a).detector && h.engine(b).detector);
  cmd.startMonitoringAll(30);
  EXPECT_FALSE(h.engine(a).detector || h.engine(b).detector);
  EXPECT_EQ(h.logCount(QStringLiteral("Monitoring on all cameras will begin in 30 seconds.")), 1);
  EXPECT_TRUE(h.engine(a).imageShown(qv::slot::ImageTimer));
  h.timers.advanceSecs(30);
  EXPECT_TRUE(h.engine(a).detector && h.engine(b).detector);
}

TEST(MonitoringControl, SelectionRuleWithTwoCameras) {
  RuntimeHarness h;
  CameraRuntime& a = h.addCamera(QStringLiteral("A"));
  h.addCamera(QStringLiteral("B"));
  qv::MonitoringCommands cmd(h.ctx);
  cmd.toggleMonitoringSelected();
  cmd.startMonitoringSelected(1);
  cmd.toggleRecordingSelected();
  EXPECT_EQ(h.prompt.texts.count(QStringLiteral("Please select camera.")), 3);
  h.timers.advanceSecs(2);
  for (auto* e : h.engines) {
    EXPECT_FALSE(e->detector);
    EXPECT_FALSE(e->recording);
  }
  h.state.SelCamIndex = 0;
  cmd.toggleMonitoringSelected();
  EXPECT_TRUE(h.engine(a).detector);
  EXPECT_TRUE(h.ui.calls.contains(QStringLiteral("Stop Monitoring")));
}

TEST(MonitoringControl, StopAllClearsPendingStartsAndDetectors) {
  RuntimeHarness h;
  CameraRuntime& a = h.addCamera(QStringLiteral("A"));
  CameraRuntime& b = h.addCamera(QStringLiteral("B"));
  h.engine(a).detector = true;
  qv::MonitoringCommands cmd(h.ctx);
  h.state.SelCamIndex = 1;
  cmd.startMonitoringSelected(60);
  cmd.stopMonitoringAll();
  h.timers.advanceSecs(120);
  EXPECT_FALSE(h.engine(a).detector || h.engine(b).detector);
  EXPECT_FALSE(b.MonitoringStarter.Enabled());
  EXPECT_EQ(h.logCount(QStringLiteral("Monitoring is stopped on all cameras.")), 1);
}

TEST(MonitoringControl, ManualRecordingToggle) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) { c.recording_RecordSound = true; });
  auto& e = h.engine(rt);
  qv::MonitoringCommands cmd(h.ctx);
  cmd.toggleRecordingSelected();
  EXPECT_EQ(e.recordings, QStringList{QStringLiteral("start Cam_rec_")});
  EXPECT_TRUE(e.lastRequest.recordSound);
  emit e.OnRecordingStarted(QStringLiteral("/rec/Cam_rec_000001.avi"));
  EXPECT_TRUE(e.imageShown(qv::slot::ImageRec));
  EXPECT_TRUE(h.ui.calls.contains(QStringLiteral("Stop Recording")));
  cmd.toggleRecordingSelected();
  EXPECT_FALSE(e.recording);
  EXPECT_FALSE(e.audio);
  EXPECT_EQ(e.CurrentState(), qv::CameraEngine::State::Previewing);
  emit e.OnRecordingCompleted(QStringLiteral("/rec/Cam_rec_000001.avi"));
  EXPECT_FALSE(e.imageShown(qv::slot::ImageRec));
  EXPECT_EQ(h.logCount(QStringLiteral(
                "Video recording is complete on camera Cam. Output file: /rec/Cam_rec_000001.avi")),
            1);
}

// The finished file reaches the log as the line's link, apart from its text.
TEST(RecordingEvents, CompletedFileIsTheLinesLink) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"));
  auto& e = h.engine(rt);
  QList<QPair<QString, QString>> lines;
  qv::setLogSink([&lines](const QString& text, const QString& link) { lines.append({text, link}); });
  emit e.OnRecordingCompleted(QStringLiteral("/rec/Cam_rec_000002.avi"));
  qv::setLogSink({});
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].first, QStringLiteral("Video recording is complete on camera Cam. Output file: "));
  EXPECT_EQ(lines[0].second, QStringLiteral("/rec/Cam_rec_000002.avi"));
}

}  // namespace
