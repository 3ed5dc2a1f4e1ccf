#pragma once
// A camera runtime world in simulated time: manual clock, simulated timers, fake engines, a
// recording window side, alert senders and sound, and the event log captured.
#include "FakeEngine.h"
#include "SimulatedTimers.h"
#include "camera/runtime/CameraAlerts.h"
#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/CameraUi.h"
#include "camera/runtime/MonitoringCommands.h"
#include "camera/runtime/SharedAlarmSound.h"
#include "core/CameraList.h"
#include "core/Clock.h"
#include "core/GlobalSettings.h"
#include "core/MainWindowState.h"
#include "core/startup/Prompt.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace qvtest {

class RecordingUi final : public qv::CameraUi {
public:
  QStringList calls;
  bool showing = false;
  bool tray = false;
  int restored = 0;
  void placeView(qv::TCamera&, int c, int r) override { calls << QStringLiteral("place %1 %2").arg(c).arg(r); }
  void removeView(qv::TCamera&) override { calls << QStringLiteral("remove"); }
  void setMonitoringButton(const QString& caption, int) override { calls << caption; }
  void setRecordButton(const QString& caption, int) override { calls << caption; }
  void setConnectItem(const QString& caption) override { calls << caption; }
  void setSoundItem(const QString& caption) override { calls << caption; }
  bool mainWindowShowing() const override { return showing; }
  bool trayIconVisible() const override { return tray; }
  void restoreMainWindow() override { ++restored; }
};

class RecordingPrompt final : public qv::Prompt {
public:
  QStringList texts;
  void showError(const QString& t) override { texts << t; }
  void warn(const QString& t) override { texts << t; }
  void inform(const QString& t) override { texts << t; }
  bool askYesNo(const QString& t, bool d) override { texts << t; return d; }
  bool askErrorYesNo(const QString& t, bool d) override { texts << t; return d; }
  void trayBalloon(const QString& title, const QString& t) override { texts << title + u'|' + t; }
};

// Notes the simulated instant (ms) of every alert hand-over; marks the tag like a real sender.
class RecordingAlerts final : public qv::CameraAlerts {
public:
  explicit RecordingAlerts(const SimulatedTimers& timers) : m_timers(timers) {}
  std::vector<qint64> emails;
  std::vector<qint64> sms;
  QStringList initialSnapshotsAtSend;
  void EmailOnTimer(qv::TCamera& c, std::atomic<bool>& tag, bool closing) override {
    if (closing || tag.exchange(true)) return;
    emails.push_back(m_timers.nowMs());
    initialSnapshotsAtSend = c.Email_InitialListOfSnapshots;
    tag = false;
  }
  void SMSOnTimer(qv::TCamera&, std::atomic<bool>& tag, bool closing) override {
    if (closing || tag.exchange(true)) return;
    sms.push_back(m_timers.nowMs());
    tag = false;
  }

private:
  const SimulatedTimers& m_timers;
};

class FakeSoundOutput final : public qv::AlarmSoundOutput {
public:
  QStringList opened;
  int replays = 0;
  bool playing = false;
  bool openFails = false;  // a file the player cannot read
  int volume = -1;
  bool open(const QString& path) override {
    opened << path;
    playing = !openFails;
    return playing;
  }
  void setVolume(int v) override { volume = v; }
  void replay() override { ++replays; playing = true; }
  void stop() override { playing = false; }
  bool isPlaying() const override { return playing; }
  void endOfFile() { playing = false; emit pausedAtEnd(); }
};

class RuntimeHarness {
public:
  // Monday 2024-01-15 12:00:00 local time.
  static QDateTime mondayNoon() { return QDateTime(QDate(2024, 1, 15), QTime(12, 0, 0)); }

  explicit RuntimeHarness(QDateTime start = mondayNoon())
      : clock(qv::TDateTime::fromQDateTime(start)), timers(clock), alerts(timers) {
    // A program folder with the five alarm sounds (the fake player never reads them).
    programFolder = programDir.filePath(QStringLiteral("bin"));
    QDir().mkpath(programFolder);
    for (int i = 0; i < 5; ++i) {
      QFile f(QDir(programFolder).filePath(QString::number(i) + QStringLiteral(".wav")));
      if (f.open(QIODevice::WriteOnly)) f.write("RIFF");
    }
    auto output = std::make_unique<FakeSoundOutput>();
    sound = output.get();
    shared = std::make_unique<qv::SharedAlarmSound>(std::move(output), clock, state, programFolder);
    state.MinTimeOfNextSoundAlarm = clock.now();
    ctx.clock = &clock;
    ctx.settings = &settings;
    ctx.state = &state;
    ctx.cameras = &cameras;
    ctx.ui = &ui;
    ctx.prompt = &prompt;
    ctx.sound = shared.get();
    ctx.alerts = &alerts;
    ctx.timers = &timers;
    ctx.programFolder = programFolder;
    ctx.alertText = QStringLiteral("Alert! Motion is detected!");
    ctx.makeEngine = [this] {
      auto e = std::make_unique<FakeEngine>();
      engines.push_back(e.get());
      return e;
    };
    qv::setLogSink([this](const QString& line) { log << line; });
  }
  ~RuntimeHarness() {
    cameras.clear();
    qv::setLogSink({});
  }

  // A camera with the dialog's defaults (no sound, no e-mail) created, connected and previewing.
  qv::CameraRuntime& addCamera(const QString& title, const std::function<void(qv::TCamera&)>& edit = {}) {
    qv::TCamera& cam = cameras.append();
    static_cast<qv::TCameraSettings&>(cam) = qv::newCameraDefaults(QStringLiteral("/rec"));
    cam.CustomTitle = title;
    cam.alarm_PlayAudioAlarm = false;
    if (edit) edit(cam);
    qv::CameraRuntime* rt = qv::GrabberCreate(cam, ctx, -1, -1);
    rt->GrabberConnect();
    rt->GrabberPlay();
    // Minimum times were set to "now"; alerts need a later instant.
    timers.advanceMSecs(1);
    return *rt;
  }
  FakeEngine& engine(qv::CameraRuntime& rt) { return *static_cast<FakeEngine*>(rt.Grabber()); }
  // The camera's engine from now on connects in simulated time (see FakeEngine).
  FakeEngine& simulateStream(qv::CameraRuntime& rt) {
    FakeEngine& e = engine(rt);
    e.simulateStream(timers, [this] { return timers.nowMs(); });
    return e;
  }
  void motion(qv::CameraRuntime& rt, double ratio = 0.05) { emit engine(rt).OnMotionDetected(ratio); }
  int logCount(const QString& part) const {
    int n = 0;
    for (const QString& l : log) n += l.contains(part) ? 1 : 0;
    return n;
  }

  QTemporaryDir programDir;
  QString programFolder;
  qv::ManualClock clock;
  SimulatedTimers timers;
  RecordingAlerts alerts;
  qv::TGlobalSettings settings = qv::defaultGlobalSettings(0);
  qv::MainWindowState state;
  qv::CameraList cameras;
  RecordingUi ui;
  RecordingPrompt prompt;
  FakeSoundOutput* sound = nullptr;
  std::unique_ptr<qv::SharedAlarmSound> shared;
  qv::RuntimeContext ctx;
  std::vector<FakeEngine*> engines;
  QStringList log;
};

}  // namespace qvtest
