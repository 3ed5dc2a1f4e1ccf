#pragma once
// The program without its windows: the start-up sequence (data directory, settings, cameras in
// their cells, title overlays, automatic deletion, services), bringing the cameras up, and the
// shutdown sequence (camera file, services, timers, busy marks, cameras, secrets). The GUI and
// the headless program both run it; where a box would appear, the prompt is asked.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "camera/runtime/RuntimeContext.h"
#include "core/CameraList.h"
#include "core/CamerasFile.h"
#include "core/GlobalSettings.h"
#include "core/MainWindowState.h"

namespace qv {

class AlarmSoundOutput;
class CameraStore;
class MonitoringCommands;
class OldRecordingsTimer;
class ProgramService;
class SettingsStore;

struct ProgramOptions {
  QString firstArgument;   // a ".cams" file is loaded instead of cameras.dat
  QStringList dataFolders; // where the files beside the program are looked for
  QString programFolder;   // status pictures and alarm sounds
  QString executablePath;  // for the first-start firewall step
  std::optional<int> startMonitoringDelay_sec;
};

struct ProgramParts {
  CameraUi* ui = nullptr;
  Prompt* prompt = nullptr;
  const Clock* clock = nullptr;
  TimerScheduler* timers = nullptr;
  std::function<std::unique_ptr<CameraEngine>()> makeEngine;
  std::function<std::unique_ptr<AlarmSoundOutput>()> makeSoundOutput;
};

class ProgramCore : public QObject {
  Q_OBJECT
public:
  enum class StartResult { Ready, QuitAtOnce, CloseMainWindow };

  explicit ProgramCore(ProgramParts parts, QObject* parent = nullptr);
  ~ProgramCore() override;

  void setAlerts(CameraAlerts* alerts);
  void addService(ProgramService* service);  // not owned; started in order, stopped in reverse
  // What happens when a camera's timers stay busy beyond the limit: the application ends at
  // once (the camera file is already written). Tests replace it.
  void setTerminateHandler(std::function<void()> handler) { m_terminate = std::move(handler); }
  void setBusyWaitLimit_ms(int ms) { m_busyWaitLimit_ms = ms; }

  StartResult startUp(const ProgramOptions& options);
  // Every show of the main window (the headless program once, at start): connect every camera
  // and start its preview; then, once, the --start-monitoring command.
  void startCameras();
  // The shutdown sequence; does nothing when start-up ended with the quit-at-once flag.
  void shutdown();
  bool isShutDown() const { return m_shutDown; }

  CameraList& cameras() { return m_cameras; }
  TGlobalSettings& settings() { return m_settings; }
  MainWindowState& state() { return m_state; }
  RuntimeContext& context() { return m_context; }
  MonitoringCommands& commands() { return *m_commands; }
  SettingsStore* settingsStore() { return m_settingsStore.get(); }
  CameraStore* cameraStore() { return m_cameraStore.get(); }
  const CameraGridLayout& grid() const { return m_grid; }
  void setGrid(const CameraGridLayout& grid) { m_grid = grid; }
  OldRecordingsTimer* oldRecordingsTimer() { return m_oldRecordings.get(); }
  // Applies CameraTitleOverlay to every camera's title slot.
  void UpdateTitleOverlayOnCameras();

private:
  void freeCamera(TCamera& camera);

  ProgramParts m_parts;
  CameraList m_cameras;
  TGlobalSettings m_settings;
  MainWindowState m_state;
  RuntimeContext m_context;
  std::unique_ptr<SharedAlarmSound> m_sound;
  std::unique_ptr<CameraAlerts> m_noAlerts;
  std::unique_ptr<MonitoringCommands> m_commands;
  std::unique_ptr<SettingsStore> m_settingsStore;
  std::unique_ptr<CameraStore> m_cameraStore;
  std::unique_ptr<OldRecordingsTimer> m_oldRecordings;
  std::vector<ProgramService*> m_services;
  CameraGridLayout m_grid;
  std::optional<int> m_startMonitoringDelay_sec;
  std::function<void()> m_terminate;
  int m_busyWaitLimit_ms = 30000;
  bool m_quitAtOnce = false;
  bool m_started = false;
  bool m_shutDown = false;
};

// Overwrites a string's characters before emptying it, so the secret does not linger in this
// copy's memory (copies held elsewhere are their owners' business).
void wipeString(QString& s);

}  // namespace qv
