// The motion alarm pipeline in simulated time: gates, snapshot series, e-mail arming, alert
// recording with continuation and minimum delay, the shared alarm sound.
#include "RuntimeHarness.h"

#include <gtest/gtest.h>

using qvtest::RuntimeHarness;
using qv::CameraRuntime;
using qv::TCamera;

namespace {

void recordVideo(TCamera& c) { c.recording_RecordVideo = true; }

TEST(AlarmPipeline, MotionGates) {
  struct Case {
    const char* name;
    double ratio;
    bool ptzMoving;
    int secondsSinceMove;  // -1: never moved
    bool alarm;
  };
  const Case cases[] = {
      {"ratio at the threshold counts", 0.001, false, -1, true},
      {"ratio below the threshold", 0.0009, false, -1, false},
      {"camera moving", 0.5, true, -1, false},
      {"5 s after a move", 0.5, false, 5, false},
      {"6 s after a move", 0.5, false, 6, true},
      {"just under 6 s after a move", 0.5, false, -2, false},
  };
  for (const Case& k : cases) {
    RuntimeHarness h;
    CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), recordVideo);
    TCamera& c = rt.camera();
    c.PTZCommandIsSendingNow = k.ptzMoving;
    if (k.secondsSinceMove >= 0)
      c.PossibleFalseAlertDateTime = h.clock.now().addSecs(-k.secondsSinceMove);
    if (k.secondsSinceMove == -2) c.PossibleFalseAlertDateTime = h.clock.now().addMSecs(-5999);
    h.motion(rt, k.ratio);
    auto& e = h.engine(rt);
    EXPECT_EQ(e.textShown(qv::slot::TextAlert), k.alarm) << k.name;
    EXPECT_EQ(e.recording, k.alarm) << k.name;
    EXPECT_EQ(h.logCount(QStringLiteral("ALARM on camera Cam: Recording video")), k.alarm ? 1 : 0) << k.name;
  }
}

TEST(AlarmPipeline, IgnoredMotionHidesAShownAlertText) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"));
  h.motion(rt);
  ASSERT_TRUE(h.engine(rt).textShown(qv::slot::TextAlert));
  h.motion(rt, 0.0001);
  EXPECT_FALSE(h.engine(rt).textShown(qv::slot::TextAlert));
  h.motion(rt);
  emit h.engine(rt).OnMotionNotDetected();
  EXPECT_FALSE(h.engine(rt).textShown(qv::slot::TextAlert));
}

// Seconds after the motion at which snapshots were taken.
std::vector<qint64> snapshotTimes(int interval, int duration, int runFor_sec) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [&](TCamera& c) {
    c.recording_TakeSnapshots = true;
    c.recording_TakeSnapshotsInterval_sec = interval;
    c.recording_DurationOfCapture_sec = duration;
  });
  std::vector<qint64> times;
  auto& e = h.engine(rt);
  h.motion(rt);
  int seen = 0;
  for (int ms = 0; ms <= runFor_sec * 1000; ms += 100) {
    if (e.snapshots.size() > seen) {
      seen = int(e.snapshots.size());
      times.push_back(h.timers.nowMs() / 1000);
    }
    h.timers.advanceMSecs(100);
  }
  EXPECT_FALSE(rt.Snapshot_Timer.Enabled());
  for (const QString& p : e.snapshots) EXPECT_EQ(p, QStringLiteral("Cam_alert_"));
  return times;
}

TEST(AlarmPipeline, SnapshotSeriesTiming) {
  EXPECT_EQ(snapshotTimes(2, 10, 40), (std::vector<qint64>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(snapshotTimes(1, 3, 20), (std::vector<qint64>{0, 1, 2, 3}));
  EXPECT_EQ(snapshotTimes(0, 3, 20), (std::vector<qint64>{0, 1, 2, 3}));
  EXPECT_EQ(snapshotTimes(5, 12, 40), (std::vector<qint64>{0, 5, 10}));
  const auto thirty = snapshotTimes(2, 30, 60);
  ASSERT_FALSE(thirty.empty());
  EXPECT_EQ(thirty.front(), 0);
  EXPECT_LE(thirty.back(), 30);
  EXPECT_EQ(thirty.size(), 16u);
}

TEST(AlarmPipeline, MotionDuringSeriesExtendsItWithoutASecondSeries) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.recording_TakeSnapshots = true;
    c.recording_TakeSnapshotsInterval_sec = 2;
    c.recording_DurationOfCapture_sec = 4;
  });
  h.motion(rt);
  h.timers.advanceSecs(3);
  h.motion(rt);  // resets the seconds since the last motion, no extra picture at once
  EXPECT_EQ(h.engine(rt).snapshots.size(), 2u);
  h.timers.advanceSecs(20);
  EXPECT_EQ(h.logCount(QStringLiteral("Capturing snapshots")), 1);
  // 0, 2, 4, 6, 8: the series ends at the tick that finds 4 s counted since the second motion.
  EXPECT_EQ(h.engine(rt).snapshots.size(), 5u);
}

TEST(AlarmPipeline, FailedCaptureIsLoggedAndSeriesGoesOn) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.recording_TakeSnapshots = true;
    c.recording_TakeSnapshotsInterval_sec = 1;
    c.recording_DurationOfCapture_sec = 2;
  });
  h.engine(rt).captureFails = true;
  h.motion(rt);
  h.timers.advanceSecs(5);
  EXPECT_EQ(h.logCount(QStringLiteral("ERROR: could not capture snapshot from camera Cam")), 3);
}

TEST(AlarmPipeline, EmailArmingDelays) {
  struct Case {
    bool attach;
    int interval;
    qint64 expectedMs;
  };
  for (const Case k : {Case{true, 2, 4300}, Case{true, 3, 3300}, Case{true, 1, 2300},
                       Case{true, 0, 300}, Case{false, 2, 0}}) {
    RuntimeHarness h;
    CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [&](TCamera& c) {
      c.notification_SendToEmail = true;
      c.notification_SMTPRecipient = QStringLiteral("guard@example.org");
      c.notification_AttachSnapshotsToEmail = k.attach;
      c.recording_TakeSnapshots = true;
      c.recording_TakeSnapshotsInterval_sec = k.interval;
    });
    const qint64 t0 = h.timers.nowMs();
    h.motion(rt);
    h.timers.advanceSecs(10);
    ASSERT_EQ(h.alerts.emails.size(), 1u) << k.interval;
    EXPECT_EQ(h.alerts.emails[0] - t0, k.expectedMs) << k.interval << " attach " << k.attach;
    EXPECT_FALSE(rt.Email_Timer.Enabled());
    EXPECT_EQ(h.logCount(QStringLiteral("ALARM on camera Cam: Sending email to guard@example.org")), 1);
  }
}

TEST(AlarmPipeline, EmailAndSmsWaitForTheMinimumDelay) {
  RuntimeHarness h;
  h.settings.MinimumDelayBetweenEmailSMSAndRecording_min = 0;  // read as 1
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.notification_SendToEmail = true;
    c.notification_SendSMS = true;
    c.notification_SMSMobilePhoneNumber = QStringLiteral("+100");
  });
  const qint64 t0 = h.timers.nowMs();
  h.motion(rt);
  h.timers.advanceSecs(59);
  h.motion(rt);
  h.timers.advanceSecs(1);
  h.motion(rt);  // exactly one minute after: not yet later than the limit
  h.timers.advanceMSecs(1);
  h.motion(rt);
  EXPECT_EQ(h.alerts.emails, (std::vector<qint64>{t0, t0 + 60001}));
  EXPECT_EQ(h.alerts.sms, (std::vector<qint64>{t0, t0 + 60001}));
  EXPECT_EQ(h.logCount(QStringLiteral("Sending sms to +100")), 2);
}

TEST(AlarmPipeline, AlertRecordingContinuesAfterLastMotionThenWaitsForMinimumDelay) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.recording_RecordVideo = true;
    c.recording_ContinueVideoRecordingAfterLastMotion_sec = 10;
  });
  auto& e = h.engine(rt);
  // Motion every second for 20 s.
  for (int s = 0; s < 20; ++s) {
    h.motion(rt);
    h.timers.advanceSecs(1);
  }
  EXPECT_TRUE(e.recording);
  h.timers.advanceSecs(9);
  EXPECT_TRUE(e.recording) << "the continuation is not over yet";
  h.timers.advanceSecs(2);
  EXPECT_FALSE(e.recording);
  EXPECT_EQ(e.recordings, (QStringList{QStringLiteral("start Cam_alert_"), QStringLiteral("stop")}));
  EXPECT_EQ(e.state, qv::CameraEngine::State::Previewing);
  // 31 s after the first start: the 5-minute minimum delay holds the next recording back.
  h.motion(rt);
  EXPECT_FALSE(e.recording);
  h.timers.advanceSecs(300 - 31);
  h.motion(rt);  // exactly 5 minutes after the start: not later yet
  EXPECT_FALSE(e.recording);
  h.timers.advanceSecs(1);
  h.motion(rt);
  EXPECT_TRUE(e.recording);
  EXPECT_EQ(e.recordings.size(), 3);
}

TEST(AlarmPipeline, AlertRecordingRequestCarriesSplitSoundAndFolder) {
  RuntimeHarness h;
  h.settings.VideoSplit_min = 7;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Gate"), [](TCamera& c) {
    c.recording_RecordVideo = true;
    c.recording_RecordSound = true;
    c.recording_OutputFolderForVideosAndSnapshots = QStringLiteral("/srv/gate");
  });
  h.motion(rt);
  const auto& r = h.engine(rt).lastRequest;
  EXPECT_EQ(r.filePrefix, QStringLiteral("Gate_alert_"));
  EXPECT_EQ(r.splitIntervalMs, 7 * 60 * 1000);
  EXPECT_TRUE(r.recordSound);
  EXPECT_EQ(r.storagePath, QStringLiteral("/srv/gate"));
  EXPECT_EQ(rt.camera().RecordingStartDateTime, h.clock.now());
}

TEST(AlarmPipeline, AlertDuringScheduledRecordingUsesNewFilesAndHandsBack) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.recording_RecordVideo = true;
    c.recording_ContinueVideoRecordingAfterLastMotion_sec = 3;
    c.scheduler_RecordingEnabled = true;
    c.scheduler_RecordingTasks = {{qv::sfEveryDay, {}, qv::TDateTime::fromTime(QTime(11, 0)),
                                   qv::TDateTime::fromTime(QTime(13, 0))}};
  });
  auto& e = h.engine(rt);
  h.timers.advanceSecs(1);
  ASSERT_EQ(e.recordings, QStringList{QStringLiteral("start Cam_rec_")});
  h.motion(rt);
  EXPECT_EQ(e.recordings.last(), QStringLiteral("new Cam_alert_"));
  h.timers.advanceSecs(5);
  // The alert file ends with its continuation; the schedule's recording goes on in a new file.
  EXPECT_EQ(e.recordings, (QStringList{QStringLiteral("start Cam_rec_"), QStringLiteral("new Cam_alert_"),
                                       QStringLiteral("new Cam_rec_")}));
  EXPECT_TRUE(e.recording);
  // The schedule's end stops it.
  h.timers.advanceSecs(3600);
  EXPECT_FALSE(e.recording);
  EXPECT_EQ(e.recordings.last(), QStringLiteral("stop"));
}

TEST(AlarmPipeline, SoundIsSharedByAllCamerasAndRepeatsForItsDuration) {
  RuntimeHarness h;
  auto sound = [](TCamera& c) {
    c.alarm_PlayAudioAlarm = true;
    c.alarm_SoundIndex = 3;
    c.alarm_Volume = 7;
    c.alarm_DurationOfAlarm_sec = 20;
    c.alarm_DelayBetweenSoundAlarms_min = 1;
  };
  CameraRuntime& a = h.addCamera(QStringLiteral("A"), sound);
  CameraRuntime& b = h.addCamera(QStringLiteral("B"), sound);
  h.timers.advanceMSecs(1);  // "later than" the start-up time
  h.motion(a);
  h.motion(b);
  EXPECT_EQ(h.sound->opened, QStringList{h.programFolder + QStringLiteral("/3.wav")});
  EXPECT_EQ(h.sound->volume, 45875);
  EXPECT_EQ(h.logCount(QStringLiteral("Sirene is enabled")), 1);
  // The file ends at 10 s: played again; at 21 s: the duration is over.
  h.timers.advanceSecs(10);
  h.sound->endOfFile();
  EXPECT_EQ(h.sound->replays, 1);
  h.timers.advanceSecs(11);
  h.sound->endOfFile();
  EXPECT_EQ(h.sound->replays, 1);
  // Program-wide interval: B within the minute stays silent, after it sounds.
  h.motion(b);
  EXPECT_EQ(h.sound->opened.size(), 1);
  h.timers.advanceSecs(40);
  h.motion(b);
  EXPECT_EQ(h.sound->opened.size(), 2);
}

TEST(AlarmPipeline, StopCommandEndsTheRepetition) {
  RuntimeHarness h;
  CameraRuntime& a = h.addCamera(QStringLiteral("A"), [](TCamera& c) {
    c.alarm_PlayAudioAlarm = true;
    c.alarm_DurationOfAlarm_sec = 60;
  });
  h.state.SelCamIndex = 0;
  h.timers.advanceMSecs(1);
  h.motion(a);
  qv::MonitoringCommands(h.ctx).stopMonitoringAll();
  h.timers.advanceSecs(1);
  h.sound->endOfFile();
  EXPECT_EQ(h.sound->replays, 0);
}

TEST(AlarmPipeline, BalloonAndWindowRecallOnlyWhileHidden) {
  for (bool showing : {false, true}) {
    RuntimeHarness h;
    h.settings.MaximizeAppOnDetection = true;
    h.ui.showing = showing;
    h.ui.tray = true;
    CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), recordVideo);
    h.motion(rt);
    EXPECT_EQ(h.ui.restored, showing ? 0 : 1);
    EXPECT_EQ(h.prompt.texts.filter(QStringLiteral("ALARM!!!|ALARM on camera Cam: Recording video")).size(),
              showing ? 0 : 1);
  }
}

TEST(AlarmPipeline, TimersDoNothingWhileClosingOrBusy) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.recording_RecordVideo = true;
    c.recording_ContinueVideoRecordingAfterLastMotion_sec = 0;
  });
  h.motion(rt);
  h.state.IsClosing = true;
  rt.VideoOnTimer();
  EXPECT_TRUE(h.engine(rt).recording);
  h.state.IsClosing = false;
  rt.Video_Timer.Tag = true;
  rt.VideoOnTimer();
  EXPECT_TRUE(h.engine(rt).recording);
  EXPECT_TRUE(rt.timersBusy());
  rt.Video_Timer.Tag = false;
  rt.VideoOnTimer();
  EXPECT_FALSE(h.engine(rt).recording);
}

TEST(AlarmPipeline, BusyMarkIsClearedWhenWorkThrows) {
  RuntimeHarness h;
  qv::CameraTimer t(h.timers, 1000, [] {});
  EXPECT_TRUE(qv::runMarked(t, false, [] { throw std::runtime_error("x"); }));
  EXPECT_FALSE(t.Tag.load());
  EXPECT_FALSE(qv::runMarked(t, true, [] {}));
}

}  // namespace
