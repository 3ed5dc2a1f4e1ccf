// A camera open in the camera dialog is left alone: its reconnection timer, its schedules, the
// main window's and the SMS and web commands skip it until the dialog lets it go.
#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "RuntimeHarness.h"
#include "alerts/SmsCommandInterpreter.h"
#include "camera/alerts/RuntimeSmsCameraControl.h"
#include "program/ProgramCore.h"
#include "program/web/RuntimeWebCameras.h"

namespace {

using qv::CameraRuntime;
using qv::TCamera;
using qvtest::FakeEngine;
using qvtest::RuntimeHarness;

qv::TDateTime tod(int h, int m) { return qv::TDateTime::fromTime(QTime(h, m)); }

constexpr auto kPhone = "+15550100";

qv::TSMS sms(const QString& text) {
  qv::TSMS m;
  m.SenderPhoneNumber = QString::fromLatin1(kPhone);
  m.SMSText = text;
  return m;
}

TEST(EditingGuard, ReconnectionTimerWaitsForTheDialog) {
  RuntimeHarness h;
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"));
  FakeEngine& e = h.engine(rt);
  e.dropStream();
  ASSERT_TRUE(rt.TimerReconnect.Enabled());

  // The dialog marks the camera and stops its engine.
  rt.setEditing(true);
  e.Stop();
  h.timers.advanceSecs(60);
  EXPECT_EQ(e.CurrentState(), qv::CameraEngine::State::Down) << "restarted while being edited";

  rt.setEditing(false);
  h.timers.advanceSecs(10);
  EXPECT_EQ(e.CurrentState(), qv::CameraEngine::State::Previewing);
}

TEST(EditingGuard, SchedulesWaitForTheDialog) {
  RuntimeHarness h;  // Monday 12:00:00
  CameraRuntime& rt = h.addCamera(QStringLiteral("Cam"), [](TCamera& c) {
    c.scheduler_MonitoringEnabled = true;
    c.scheduler_MonitoringTasks = {{qv::sfEveryDay, {}, tod(12, 0), tod(12, 30)}};
    c.scheduler_RecordingEnabled = true;
    c.scheduler_RecordingTasks = {{qv::sfEveryMonday, {}, tod(12, 0), tod(12, 30)}};
  });
  FakeEngine& e = h.engine(rt);
  // Even with pictures still flowing (the dialog's own flow decides when to stop the engine),
  // the schedule does not switch an edited camera.
  rt.setEditing(true);
  h.timers.advanceSecs(30);
  EXPECT_FALSE(e.detector);
  EXPECT_TRUE(e.recordings.isEmpty());
  EXPECT_EQ(h.logCount(QStringLiteral("Monitoring is started on camera Cam")), 0);

  rt.setEditing(false);
  h.timers.advanceSecs(1);
  EXPECT_TRUE(e.detector);
  EXPECT_EQ(e.recordings, QStringList{QStringLiteral("start Cam_rec_")});
}

TEST(EditingGuard, MainWindowCommandsSkipTheEditedCamera) {
  RuntimeHarness h;
  CameraRuntime& edited = h.addCamera(QStringLiteral("Edited"));
  CameraRuntime& other = h.addCamera(QStringLiteral("Other"));
  qv::MonitoringCommands commands(h.ctx);
  edited.setEditing(true);

  commands.startMonitoringAll(qv::MonitoringCommands::RightNow);
  h.timers.advanceSecs(2);
  EXPECT_FALSE(h.engine(edited).detector);
  EXPECT_TRUE(h.engine(other).detector);

  h.state.SelCamIndex = 0;
  commands.toggleMonitoringSelected();
  commands.toggleRecordingSelected();
  EXPECT_FALSE(h.engine(edited).detector);
  EXPECT_TRUE(h.engine(edited).recordings.isEmpty());

  edited.setEditing(false);
  commands.toggleMonitoringSelected();
  EXPECT_TRUE(h.engine(edited).detector);
}

// The SMS worker's commands through the interpreter, as a message from the alert phone.
TEST(EditingGuard, SmsCommandsSkipTheEditedCameraButStatusReportsIt) {
  RuntimeHarness h;
  auto withPhone = [](TCamera& c) {
    c.notification_SMSMobilePhoneNumber = QString::fromLatin1(kPhone);
    c.notification_SendToEmail = true;
  };
  CameraRuntime& edited = h.addCamera(QStringLiteral("Gate"), withPhone);
  CameraRuntime& other = h.addCamera(QStringLiteral("Yard"), withPhone);
  qv::RuntimeSmsCameraControl control(h.cameras, [] { return QStringLiteral("Quorvex"); });
  const qv::SmsCommandWords words;
  QVector<QString> mailed;
  const qv::SendEmailFn send = [&](const qv::EmailJob&) { mailed << QStringLiteral("mail"); };
  edited.setEditing(true);

  // ON for all cameras, then ON naming the edited one.
  qv::interpretSmsCommand(sms(QStringLiteral("ON")), words, control, send);
  EXPECT_FALSE(h.engine(edited).detector);
  EXPECT_TRUE(h.engine(other).detector);
  qv::interpretSmsCommand(sms(QStringLiteral("ON Gate")), words, control, send);
  EXPECT_FALSE(h.engine(edited).detector);

  // OFF does not touch it either (switched on before the dialog opened).
  h.engine(edited).detector = true;
  qv::interpretSmsCommand(sms(QStringLiteral("OFF")), words, control, send);
  EXPECT_TRUE(h.engine(edited).detector);
  EXPECT_FALSE(h.engine(other).detector);

  // SHOT takes no frame from it and mails only the other camera.
  qv::interpretSmsCommand(sms(QStringLiteral("SHOT")), words, control, send);
  EXPECT_TRUE(h.engine(edited).snapshots.isEmpty());
  EXPECT_EQ(h.engine(other).snapshots.size(), 1);
  EXPECT_EQ(mailed.size(), 1);

  // STATUS still names it.
  const auto reply = qv::interpretSmsCommand(sms(QStringLiteral("STATUS")), words, control, send);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->SMSText.contains(QStringLiteral("Gate:"))) << reply->SMSText.toStdString();

  edited.setEditing(false);
  qv::interpretSmsCommand(sms(QStringLiteral("OFF Gate")), words, control, send);
  EXPECT_FALSE(h.engine(edited).detector);
}

// The web site's buttons, through the program core's camera list.
TEST(EditingGuard, WebCommandsSkipTheEditedCamera) {
  qv::ManualClock clock{qv::TDateTime::fromQDateTime(RuntimeHarness::mondayNoon())};
  qvtest::SimulatedTimers timers{clock};
  qvtest::RecordingUi ui;
  qvtest::RecordingPrompt prompt;
  std::vector<FakeEngine*> engines;
  qv::ProgramParts parts;
  parts.ui = &ui;
  parts.prompt = &prompt;
  parts.clock = &clock;
  parts.timers = &timers;
  parts.makeEngine = [&engines] {
    auto e = std::make_unique<FakeEngine>();
    engines.push_back(e.get());
    return e;
  };
  qv::ProgramCore core(parts);
  for (const char* title : {"Gate", "Yard"}) {
    TCamera& cam = core.cameras().append();
    static_cast<qv::TCameraSettings&>(cam) = qv::newCameraDefaults(QStringLiteral("/rec"));
    cam.CustomTitle = QString::fromLatin1(title);
    cam.alarm_PlayAudioAlarm = false;
    CameraRuntime* rt = qv::GrabberCreate(cam, core.context(), -1, -1);
    ASSERT_NE(rt, nullptr);
    rt->GrabberConnect();
    rt->GrabberPlay();
  }
  ASSERT_EQ(engines.size(), 2u);
  CameraRuntime& edited = *CameraRuntime::of(core.cameras().at(0));
  qv::RuntimeWebCameras web(core);
  edited.setEditing(true);

  web.toggleMonitoring(0);
  web.toggleRecording(0);
  web.toggleMonitoring(1);
  EXPECT_FALSE(engines[0]->detector);
  EXPECT_TRUE(engines[0]->recordings.isEmpty());
  EXPECT_TRUE(engines[1]->detector);
  // The page still shows the camera.
  EXPECT_EQ(web.title(0), QStringLiteral("Gate"));

  edited.setEditing(false);
  web.toggleMonitoring(0);
  web.toggleRecording(0);
  EXPECT_TRUE(engines[0]->detector);
  EXPECT_EQ(engines[0]->recordings, QStringList{QStringLiteral("start Gate_rec_")});
}

}  // namespace
