/*
 * Owns the program's cameras, settings and runtime state, and drives them through start-up and
 * shutdown. startUp prepares the environment, loads the settings and the camera file (creating
 * each camera's runtime through a hook), starts the old-recordings timer and then the registered
 * services. startCameras then connects and plays the cameras. shutdown saves the camera file,
 * stops the services in reverse order, waits for each camera's timers before freeing it, and wipes
 * the stored credentials; both startCameras and shutdown do nothing until startUp has returned
 * Ready.
 */
#include "program/ProgramCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>

#include "camera/runtime/CameraAlerts.h"
#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/MonitoringCommands.h"
#include "camera/runtime/RuntimeText.h"
#include "camera/runtime/SharedAlarmSound.h"
#include "core/CameraStore.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "program/OldRecordingsTimer.h"
#include "program/ProgramServices.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/StartupEnvironment.h"
#include "core/startup/Translation.h"
#include "platform/Firewall.h"
#include "platform/Log.h"

namespace qv {

// The characters are zeroed only when this string is the sole owner of its buffer. Writing through
// data() on a shared string would first copy it and zero the copy, leaving the shared text as it
// was. Either way the string ends up null.
void wipeString(QString& s) {
  if (s.isEmpty()) return;
  if (s.isDetached()) {
    QChar* data = s.data();
    for (qsizetype i = 0; i < s.size(); ++i) data[i] = QChar(0);
  }
  s = QString();
}

ProgramCore::ProgramCore(ProgramParts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {
  // m_context.alerts never holds null. This fallback stands in until setAlerts provides a real
  // one, and again whenever setAlerts gets null.
  m_noAlerts = std::make_unique<NoCameraAlerts>();
  m_context.clock = m_parts.clock;
  m_context.settings = &m_settings;
  m_context.state = &m_state;
  m_context.cameras = &m_cameras;
  m_context.ui = m_parts.ui;
  m_context.prompt = m_parts.prompt;
  m_context.alerts = m_noAlerts.get();
  m_context.timers = m_parts.timers;
  m_context.makeEngine = m_parts.makeEngine;
  m_commands = std::make_unique<MonitoringCommands>(m_context);
  // The default reaction when a camera's timers stay busy at shutdown: it ends the process with a
  // failure status.
  m_terminate = [] { std::exit(EXIT_FAILURE); };
}

ProgramCore::~ProgramCore() {
  // A program that never ran its shutdown (start-up failed) still frees its cameras in order.
  m_cameras.clear();
}

void ProgramCore::setAlerts(CameraAlerts* alerts) {
  m_context.alerts = alerts ? alerts : m_noAlerts.get();
}

void ProgramCore::addService(ProgramService* service) {
  // Null is ignored. Services start in the order they were added and stop in reverse.
  if (service) m_services.push_back(service);
}

ProgramCore::StartResult ProgramCore::startUp(const ProgramOptions& options) {
  // 1.
  m_state.IsClosing = false;
  m_startMonitoringDelay_sec = options.startMonitoringDelay_sec;
  m_context.programFolder = options.programFolder;
  // 3, 6, 7, 8, 9: branding, translation, registry, data directory, recordings folder.
  const StartupEnvironment env = prepareStartupEnvironment(options.dataFolders);
  // Setting m_quitAtOnce makes a later shutdown return at once.
  if (env.outcome == StartupEnvironment::Outcome::QuitAtOnce) {
    m_quitAtOnce = true;
    return StartResult::QuitAtOnce;
  }
  if (env.outcome == StartupEnvironment::Outcome::CloseMainWindow) {
    m_quitAtOnce = true;  // nothing was loaded, so there is nothing to write back
    return StartResult::CloseMainWindow;
  }
  // 10, 11.
  m_settingsStore = std::make_unique<SettingsStore>(env.dataDirectory);
  m_settings = defaultGlobalSettings(env.startLanguage);
  // m_settings already holds defaults for the start language when readSettings fills it. When
  // reading fails, a firewall exception is registered for the executable.
  if (!m_settingsStore->readSettings(m_settings))
    registerFirewallException(QStringLiteral("quorvex"), options.executablePath);
  // This runs after the read, so the language stored in the settings wins over the start language.
  setCurrentLanguage(m_settings.Language);
  // 15.
  m_state.SelCamIndex = -1;
  m_state.MinTimeOfNextSoundAlarm = m_parts.clock->now();
  // 16: the grid starts as "1 x 1"; a camera file replaces it.
  m_grid = equalGrid(1, 1);
  // 17.
  m_context.alertText = qv::tr(QStringLiteral("Alert! Motion is detected!"));
  m_sound = std::make_unique<SharedAlarmSound>(
      m_parts.makeSoundOutput ? m_parts.makeSoundOutput() : nullptr, *m_parts.clock, m_state,
      options.programFolder);
  m_context.sound = m_sound.get();
  // 18.
  m_cameraStore = std::make_unique<CameraStore>(*m_settingsStore, m_cameras);
  if (m_parts.prompt) m_cameraStore->setPrompt(m_parts.prompt);
  // The hooks are set before loadAtStartup, which is what calls them. A camera file's grid
  // replaces the 1 x 1 grid, and each loaded camera gets a runtime that connects at once.
  m_cameraStore->setGridHook([this](const CameraGridLayout& grid) { m_grid = grid; });
  m_cameraStore->setCreateHook([this](TCamera& camera, int column, int row) {
    CameraRuntime* runtime = GrabberCreate(camera, m_context, column, row);
    runtime->GrabberConnect();
  });
  m_cameraStore->loadAtStartup(options.firstArgument);
  // 19.
  UpdateTitleOverlayOnCameras();
  // 20.
  m_oldRecordings = std::make_unique<OldRecordingsTimer>(*m_parts.timers, *m_parts.clock,
                                                         m_settings, m_cameras);
  // Runs once right away before the timer starts, so the first deletion does not wait a whole
  // interval.
  m_oldRecordings->runNow();
  m_oldRecordings->start();
  // 22.
  logLine(qv::tr(QStringLiteral("Program is started and configured")));
  // 24.
  for (ProgramService* service : m_services) service->start(*this);
  // Set last. startCameras and shutdown check it, so a start-up that returned early leaves both
  // doing nothing.
  m_started = true;
  return StartResult::Ready;
}

void ProgramCore::UpdateTitleOverlayOnCameras() {
  try {
    for (const auto& camera : m_cameras)
      if (CameraRuntime* runtime = CameraRuntime::of(*camera))
        runtime->setTitleOverlayVisible(m_settings.CameraTitleOverlay);
  } catch (...) {
    reportError(qv::tr(QStringLiteral("Could not update text overlays on cameras.")), true);
  }
}

void ProgramCore::startCameras() {
  if (!m_started || m_state.IsClosing) return;
  for (const auto& camera : m_cameras) {
    CameraRuntime* runtime = CameraRuntime::of(*camera);
    // Only a camera whose grabber connects is played; the others are left as they are.
    if (runtime && runtime->GrabberConnect()) runtime->GrabberPlay();
  }
  if (m_startMonitoringDelay_sec) {
    m_commands->startMonitoringAll(*m_startMonitoringDelay_sec);
    // The start delay is used only once: clearing it keeps later calls from starting monitoring
    // again.
    m_startMonitoringDelay_sec.reset();
  }
}

void ProgramCore::freeCamera(TCamera& camera) {
  // The grabber is deleted before Runtime is reset. After that, every text field that can hold
  // names, addresses or credentials is wiped.
  if (CameraRuntime* runtime = CameraRuntime::of(camera)) runtime->GrabberDelete();
  camera.Runtime.reset();  // the eight timers and the mask bitmaps
  for (QString* s : {&camera.CustomTitle, &camera.ActualName, &camera.ipcam_Username,
                     &camera.ipcam_Password, &camera.ipcam_Port, &camera.ipcam_IP,
                     &camera.ipcam_StreamURL, &camera.ipcam_prefix, &camera.ipcam_UniqueDeviceName,
                     &camera.detector_MaskDetectionGrid, &camera.detector_MaskPrivacyGrid,
                     &camera.recording_OutputFolderForVideosAndSnapshots,
                     &camera.notification_SMTPFrom, &camera.notification_SMTPRecipient,
                     &camera.notification_SMTPHost, &camera.notification_SMTPUsername,
                     &camera.notification_SMTPPassword, &camera.notification_PROXYHost,
                     &camera.notification_PROXYUsername, &camera.notification_PROXYPassword,
                     &camera.notification_SMSUsername, &camera.notification_SMSAPIKey,
                     &camera.notification_SMSMobilePhoneNumber})
    wipeString(*s);
  camera.Email_InitialListOfSnapshots.clear();
  camera.scheduler_MonitoringTasks.clear();
  camera.scheduler_RecordingTasks.clear();
}

void ProgramCore::shutdown() {
  // Returns at once after a quit during start-up, on a second call, or when start-up never reached
  // Ready.
  if (m_quitAtOnce || m_shutDown || !m_started) return;
  m_shutDown = true;
  logLine(qv::tr(QStringLiteral("Shutting down")));
  // 1.
  m_state.IsClosing = true;
  // 2.
  m_cameraStore->saveCurrent(m_grid);
  // 3.
  for (auto it = m_services.rbegin(); it != m_services.rend(); ++it) {
    // Each service's exceptions are swallowed, so one failing stop does not keep the rest from
    // stopping.
    try {
      (*it)->stop();
    } catch (...) {
    }
  }
  if (m_oldRecordings) m_oldRecordings->stop();
  if (m_sound) m_sound->close();
  // 4.
  for (const auto& camera : m_cameras) {
    CameraRuntime* runtime = CameraRuntime::of(*camera);
    if (runtime) {
      runtime->disableTimers();
      QElapsedTimer waited;
      waited.start();
      // Polls every 10 ms and processes events in between so that pending timer work can finish.
      // With a limit of 1000 ms, that is about a hundred polls.
      while (runtime->timersBusy() && waited.elapsed() <= m_busyWaitLimit_ms) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
      }
      if (runtime->timersBusy()) {
        logLine(LogLevel::Error, trFilled(QStringLiteral("ERROR: The timers of camera %s stay busy; the program ends now."),
                         {camera->CustomTitle}));
        // If m_terminate comes back, the return keeps the loop from freeing any further cameras.
        m_terminate();
        return;
      }
    }
    freeCamera(*camera);
  }
  // 5.
  m_cameras.clear();
  // 7.
  for (QString* s : {&m_settings.SMS_Username, &m_settings.SMS_APIKey,
                     &m_settings.SMS_Command_DisableDetection, &m_settings.SMS_Command_EnableDetection,
                     &m_settings.SMS_Command_CheckStatus, &m_settings.SMS_Command_MakeSnapshot,
                     &m_settings.AdminUser.Username, &m_settings.AdminUser.Password})
    wipeString(*s);
  // Each limited user's name and password is wiped before the list is cleared.
  for (TUser& user : m_settings.LimitedUsers) {
    wipeString(user.Username);
    wipeString(user.Password);
  }
  m_settings.LimitedUsers.clear();
  // The last line of a run: whoever reads the log knows every file was closed before it.
  logLine(qv::tr(QStringLiteral("Stopped")));
}

}  // namespace qv
