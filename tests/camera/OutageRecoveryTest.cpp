// Streams that go away and come back, in simulated time: whatever the camera was doing and
// however long the outage, it is back within a reconnection tick of the stream's return, with
// its monitoring as before, a running recording resumed in a new file, and an alert recording
// that still ends with its continuation.
#include "RuntimeHarness.h"

#include <gtest/gtest.h>

using qv::CameraRuntime;
using qv::TCamera;
using qvtest::FakeEngine;
using qvtest::RuntimeHarness;

namespace {

constexpr qint64 kTickMs = 10000;
constexpr int kContinuation_sec = 30;

enum class Activity { Monitoring, Scheduled, Manual, Alert };

struct Peer {
  const char* name;
  int connectDelayMs;  // how late a start's first picture arrives
  int failAfterReturn;  // attempts refused after the stream is back
  int dropAfterStart;   // starts that drop again at once
  bool recorderFirst = false;  // the recorder reports its file before the engine its picture
  // Each refusal or new drop costs one more tick and attempt.
  qint64 boundMs() const {
    return (kTickMs + connectDelayMs) * (1 + failAfterReturn + dropAfterStart);
  }
};

const char* activityName(Activity a) {
  switch (a) {
    case Activity::Monitoring: return "monitoring";
    case Activity::Scheduled: return "scheduled recording";
    case Activity::Manual: return "manual recording";
    case Activity::Alert: break;
  }
  return "alert recording";
}

void runOutage(Activity activity, int outage_sec, const Peer& peer) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [&](TCamera& c) {
    c.recording_RecordVideo = activity == Activity::Alert;
    c.recording_ContinueVideoRecordingAfterLastMotion_sec = kContinuation_sec;
    if (activity == Activity::Scheduled) {
      c.scheduler_RecordingEnabled = true;
      c.scheduler_RecordingTasks = {{qv::sfEveryDay, {}, qv::TDateTime::fromTime(QTime(11, 0)),
                                     qv::TDateTime::fromTime(QTime(13, 0))}};
    }
  });
  FakeEngine& e = h.simulateStream(rt);
  e.connectDelayMs = peer.connectDelayMs;
  e.recorderReportsFirst = peer.recorderFirst;
  e.detector = true;  // monitored
  h.state.SelCamIndex = 0;

  qint64 lastMotionMs = -1;
  h.timers.advanceSecs(1);
  if (activity == Activity::Manual) qv::MonitoringCommands(h.ctx).toggleRecordingSelected();
  if (activity == Activity::Alert) {
    h.motion(rt);
    lastMotionMs = h.timers.nowMs();
  }
  const bool recordingBefore = activity != Activity::Monitoring;
  ASSERT_EQ(rt.IsRecording(), recordingBefore);
  h.timers.advanceMSecs(3500);

  e.cutStream();
  const qint64 dropMs = h.timers.nowMs();
  h.timers.advanceSecs(outage_sec);
  e.failNext = peer.failAfterReturn;
  e.dropAfterStart = peer.dropAfterStart;
  e.restoreStream();
  const qint64 returnMs = h.timers.nowMs();
  const size_t filesBefore = e.files.size();

  // Back within one tick (plus one per refusal or new drop), and it stays up.
  const qint64 bound = peer.boundMs();
  h.timers.advanceMSecs(bound);
  ASSERT_FALSE(e.pictureAtMs.empty());
  EXPECT_GE(e.pictureAtMs.back(), returnMs);
  EXPECT_LE(e.pictureAtMs.back() - returnMs, bound);
  EXPECT_TRUE(e.isPreviewing());
  EXPECT_FALSE(rt.TimerReconnect.Enabled());
  EXPECT_TRUE(e.detector) << "monitoring is unchanged";

  if (activity == Activity::Monitoring) {
    EXPECT_EQ(e.files.size(), filesBefore);
    EXPECT_FALSE(rt.IsRecording());
    return;
  }
  // The recording goes on in a new file of its kind, opened with the pictures' return.
  ASSERT_GT(e.files.size(), filesBefore);
  const QString kind = activity == Activity::Alert ? QStringLiteral("Cam_alert_")
                                                   : QStringLiteral("Cam_rec_");
  EXPECT_TRUE(e.files.last().startsWith(kind)) << e.files.last().toStdString();
  EXPECT_EQ(e.fileOpenedAtMs.back(), e.pictureAtMs.back());
  EXPECT_TRUE(rt.IsRecording());
  const qint64 resumedMs = e.fileOpenedAtMs.back();

  if (activity == Activity::Alert) {
    // No motion since: the recording ends once the continuation has run, counted in
    // recorded time from the last motion, like any alert recording.
    h.timers.advanceSecs(2 * kContinuation_sec);
    ASSERT_FALSE(e.recording) << "the resumed alert recording never ends";
    const qint64 endMs = e.stoppedAtMs.back();
    const qint64 recordedAfterMotionMs = (dropMs - lastMotionMs) + (endMs - resumedMs);
    EXPECT_GE(recordedAfterMotionMs, kContinuation_sec * 1000);
    EXPECT_LE(recordedAfterMotionMs, (kContinuation_sec + 2) * 1000);
    EXPECT_TRUE(e.isPreviewing());
    EXPECT_FALSE(rt.Video_Timer.Enabled());
  } else {
    // A continuous recording runs on in that file.
    const qsizetype files = e.files.size();
    h.timers.advanceSecs(120);
    EXPECT_TRUE(rt.IsRecording());
    EXPECT_EQ(e.files.size(), files);
  }
}

TEST(OutageRecovery, BackWithinATickWithMonitoringAndRecordingAsBefore) {
  const Peer peers[] = {
      {"answers at once", 1, 0, 0},
      {"answers 3 s late", 3000, 0, 0},
      {"refuses twice after its return", 1, 2, 0},
      {"drops again at once", 1, 0, 1},
      {"late and drops again", 4000, 0, 1},
      {"whose recorder reports before its picture", 1, 0, 0, true},
      {"late, reporting the file first, dropping again", 2000, 1, 1, true},
  };
  for (const Activity activity :
       {Activity::Monitoring, Activity::Scheduled, Activity::Manual, Activity::Alert}) {
    for (const int outage_sec : {5, 25, 45, 600}) {
      for (const Peer& peer : peers) {
        SCOPED_TRACE(testing::Message() << activityName(activity) << ", outage " << outage_sec
                                        << " s, camera " << peer.name);
        runOutage(activity, outage_sec, peer);
      }
    }
  }
}

// A start whose report comes from the recorder after the stream was lost again must neither
// stop the reconnection attempts nor start the alert countdown of a recording that is not there.
TEST(OutageRecovery, LateRecordingReportAfterANewLossKeepsRetrying) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.recording_RecordVideo = true;
    c.recording_ContinueVideoRecordingAfterLastMotion_sec = kContinuation_sec;
  });
  FakeEngine& e = h.simulateStream(rt);
  h.motion(rt);
  e.cutStream();
  h.timers.advanceSecs(25);
  e.dropAfterStart = 3;
  e.restoreStream();
  h.timers.advanceSecs(30);  // three starts, each lost at once with the recorder's report late
  EXPECT_TRUE(rt.TimerReconnect.Enabled());
  EXPECT_FALSE(rt.Video_Timer.Enabled()) << "no countdown while nothing records";
  EXPECT_EQ(e.CurrentState(), qv::CameraEngine::State::Down);
  h.timers.advanceSecs(10);
  EXPECT_TRUE(rt.IsRecording());
  EXPECT_TRUE(rt.Video_Timer.Enabled());
  h.timers.advanceSecs(kContinuation_sec + 2);
  EXPECT_FALSE(e.recording);
}

// A slow camera is given the time it takes: the tick does not start over an attempt that is
// still under way (the engine's own time-outs end it), also for a recording.
TEST(OutageRecovery, SlowAttemptIsNotStartedOver) {
  for (const bool recording : {false, true}) {
    SCOPED_TRACE(recording ? "recording" : "preview");
    RuntimeHarness h;
    CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"));
    FakeEngine& e = h.simulateStream(rt);
    if (recording) rt.startContinuousRecording();
    e.connectDelayMs = 14000;
    e.cutStream();
    e.restoreStream();
    h.timers.advanceSecs(10);
    EXPECT_EQ(e.attempts, 1);
    h.timers.advanceSecs(15);
    EXPECT_EQ(e.attempts, 1) << "the first attempt was cut short";
    EXPECT_EQ(e.pictureAtMs.size(), 1u);
    EXPECT_FALSE(rt.TimerReconnect.Enabled());
    EXPECT_EQ(rt.IsRecording(), recording);
  }
}

TEST(OutageRecovery, ManualRecordingStartedWhileDownRunsOnceTheStreamIsBack) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"));
  FakeEngine& e = h.simulateStream(rt);
  h.state.SelCamIndex = 0;
  e.cutStream();
  h.timers.advanceSecs(12);
  ASSERT_TRUE(rt.TimerReconnect.Enabled());
  qv::MonitoringCommands(h.ctx).toggleRecordingSelected();
  EXPECT_EQ(e.recordings.last(), QStringLiteral("start Cam_rec_"));
  for (const int outage_sec : {20, 300}) {
    h.timers.advanceSecs(outage_sec);
    EXPECT_TRUE(e.recording || rt.camera().StartRecordingAfterReconnection)
        << "the recording is still wanted after " << outage_sec << " s";
  }
  e.restoreStream();
  h.timers.advanceSecs(10);
  EXPECT_TRUE(rt.IsRecording());
  ASSERT_FALSE(e.files.isEmpty());
  EXPECT_EQ(e.files.last(), QStringLiteral("Cam_rec_1"));
  EXPECT_FALSE(rt.TimerReconnect.Enabled());
  // Its button stops it as any other manual recording.
  qv::MonitoringCommands(h.ctx).toggleRecordingSelected();
  EXPECT_FALSE(e.recording);
  EXPECT_TRUE(e.isPreviewing());
}

TEST(OutageRecovery, RecordingResumesWhenThePictureReturnsThroughAnotherStart) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"));
  FakeEngine& e = h.simulateStream(rt);
  rt.startContinuousRecording();
  h.timers.advanceSecs(1);
  e.cutStream();
  h.timers.advanceMSecs(1);
  e.restoreStream();
  // The window reconnects every camera before the reconnection tick comes.
  rt.GrabberConnect();
  rt.GrabberPlay();
  h.timers.advanceSecs(1);
  EXPECT_TRUE(rt.IsRecording());
  EXPECT_EQ(e.files, (QStringList{QStringLiteral("Cam_rec_1"), QStringLiteral("Cam_rec_2")}));
}

TEST(OutageRecovery, WebcamPluggedBackUnderAnotherNodeIsFoundByName) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.Kind = 1;
    c.ActualName = QStringLiteral("USB Camera");
  });
  FakeEngine& e = h.simulateStream(rt);
  e.devices = {{QStringLiteral("USB Camera"), QStringLiteral("/dev/video0")}};
  ASSERT_TRUE(rt.GrabberConnect());
  e.detector = true;
  e.cutStream();
  // Unplugged: nothing to open, the timer goes on trying.
  e.devices = {{QStringLiteral("Laptop Camera"), QStringLiteral("/dev/video1")}};
  h.timers.advanceSecs(30);
  EXPECT_TRUE(rt.TimerReconnect.Enabled());
  EXPECT_TRUE(e.isStopped());
  // Plugged in again, now at another node.
  e.devices = {{QStringLiteral("Laptop Camera"), QStringLiteral("/dev/video1")},
               {QStringLiteral("USB Camera"), QStringLiteral("/dev/video2")}};
  e.restoreStream();
  h.timers.advanceSecs(11);
  EXPECT_EQ(e.chosenNode, QStringLiteral("/dev/video2"));
  EXPECT_TRUE(e.isPreviewing());
  EXPECT_FALSE(rt.TimerReconnect.Enabled());
  EXPECT_TRUE(e.detector);
}

// The user's "Turn on sound" switch belongs to the user: recordings of every kind, their end
// and a lost stream leave it as it was; the file's sound follows the camera's setting.
TEST(OutageRecovery, RecordingsLeaveTheSoundSwitchAlone) {
  for (const bool speakers : {true, false}) {
    for (const bool recordSound : {false, true}) {
      SCOPED_TRACE(testing::Message() << "speakers " << speakers << ", record sound " << recordSound);
      RuntimeHarness h;
      CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [&](TCamera& c) {
        c.recording_RecordVideo = true;
        c.recording_RecordSound = recordSound;
        c.recording_ContinueVideoRecordingAfterLastMotion_sec = 2;
      });
      FakeEngine& e = h.simulateStream(rt);
      e.audio = speakers;
      h.state.SelCamIndex = 0;
      h.motion(rt);
      EXPECT_EQ(e.lastRequest.recordSound, recordSound);
      EXPECT_EQ(e.audio, speakers) << "alert recording start";
      e.cutStream();
      EXPECT_EQ(e.audio, speakers) << "loss";
      e.restoreStream();
      h.timers.advanceSecs(10);
      EXPECT_EQ(e.audio, speakers) << "resumption";
      h.timers.advanceSecs(5);
      ASSERT_FALSE(e.recording);
      qv::MonitoringCommands cmd(h.ctx);
      cmd.toggleRecordingSelected();
      EXPECT_EQ(e.lastRequest.recordSound, recordSound);
      EXPECT_EQ(e.audio, speakers) << "manual start";
      cmd.toggleRecordingSelected();
      EXPECT_EQ(e.audio, speakers) << "manual stop";
    }
  }
}

}  // namespace
