// quorvex: the windowed program, or with --headless the same cameras, monitoring and recording
// without a window; plus a few one-off jobs (--dump-settings, --dump-cameras, --analyze-motion).
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <optional>

#include "DisplayCheck.h"
#include "SignalShutdown.h"
#include "WindowScreenshots.h"
#include "program/alerts/AlertsWiring.h"
#include "camera/runtime/CameraTimer.h"
#include "camera/runtime/CameraUi.h"
#include "camera/runtime/SharedAlarmSound.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "core/Clock.h"
#include "core/DumpJson.h"
#include "program/ProgramCore.h"
#include "core/startup/CommandLine.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Prompt.h"
#include "mainwindow/TMainForm.h"
#include "ui/GuiPrompt.h"
#include "ui/cameradialog/CameraDialogFlow.h"
#include "program/routing/WebRouting.h"
#include "program/routing/WebRoutingWiring.h"
#include "program/web/WebAccessService.h"
#include "program/web/WebAccessWiring.h"
#include "engine/recording/VideoQuality.h"
#include "platform/Relaunch.h"
#include "platform/UserRegistry.h"
#include "core/startup/Branding.h"
#include "motion/AnalyzeMotion.h"
#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "core/startup/Translation.h"

namespace {

QStringList argumentsOf(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

// Set by the language restart: the new instance is started by main() once this one has let
// go of the web port, the webcams and its files, i.e. after everything of the run is gone.
bool g_relaunchAtExit = false;

qv::ProgramOptions optionsFrom(const qv::CommandLine& cl) {
  qv::ProgramOptions o;
  o.firstArgument = cl.cameraFile;
  o.dataFolders = qv::dataFileFolders();
  o.programFolder = qv::programFolder();
  o.executablePath = QCoreApplication::applicationFilePath();
  o.startMonitoringDelay_sec = cl.startMonitoringDelay_sec;
  return o;
}

// "host:port" of QUORVEX_ONVIF_PROBE_TARGET and QUORVEX_SSDP_TARGET: where the camera dialog's
// device search sends its probes instead of the multicast groups (test runs keep them on
// loopback). Anything unreadable leaves the default.
bool readTarget(const char* variable, QString& host, quint16& port) {
  const QString value = qEnvironmentVariable(variable).trimmed();
  const qsizetype colon = value.lastIndexOf(u':');
  if (colon <= 0) return false;
  bool ok = false;
  const uint number = value.mid(colon + 1).toUInt(&ok);
  if (!ok || number == 0 || number > 65535) return false;
  host = value.left(colon);
  port = quint16(number);
  return true;
}

void searchTargetsFromEnvironment(qv::OnvifSearchOptions& onvif, qv::SsdpSearchOptions& ssdp) {
  readTarget("QUORVEX_ONVIF_PROBE_TARGET", onvif.targetAddress, onvif.targetPort);
  readTarget("QUORVEX_SSDP_TARGET", ssdp.targetAddress, ssdp.targetPort);
}

qv::ProgramParts partsWith(qv::CameraUi& ui, qv::Prompt& prompt, const qv::Clock& clock,
                           qv::TimerScheduler& timers) {
  qv::ProgramParts parts;
  parts.ui = &ui;
  parts.prompt = &prompt;
  parts.clock = &clock;
  parts.timers = &timers;
  parts.makeEngine = [] { return std::make_unique<qv::TAdvancedVideoGrabber>(); };
  parts.makeSoundOutput = [] { return qv::makeAlarmSoundOutput(); };
  return parts;
}

int runHeadless(int argc, char** argv, const qv::CommandLine& cl) {
  // Pictures and overlay texts are drawn without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  qv::HeadlessPrompt prompt;
  qv::setErrorReportPrompt(&prompt);
  qv::SystemClock clock;
  qv::QtTimerScheduler timers;
  qv::HeadlessCameraUi ui;
  qv::AlertsWiring alerts;  // outlives the core, whose shutdown stops its service
  qv::WebAccessWiring web;  // the same for the web server
  qv::WebRoutingWiring routing(web.service());  // after the web server: stopped before it
  qv::ProgramCore core(partsWith(ui, prompt, clock, timers));
  alerts.installInto(core);
  web.installInto(core);
  routing.installInto(core);
  auto endProgram = [&] {
    core.shutdown();
    app.quit();
  };
  qv::setRestartHandler([&] { QMetaObject::invokeMethod(&app, endProgram, Qt::QueuedConnection); });
  // SIGTERM, SIGHUP (the SSH session that started us is gone) and SIGINT: the shutdown steps.
  qv::SignalShutdown signalGuard(endProgram);
  if (core.startUp(optionsFrom(cl)) != qv::ProgramCore::StartResult::Ready) return 1;
  qv::loadRecordingVideoQuality(qv::UserRegistry(qv::branding().applicationTitle));
  // Without a window there is no way to add a camera here: say how to bring some.
  if (core.cameras().isEmpty())
    qv::logLine(qv::tr(QStringLiteral(
        "No cameras are set up. Add them in the window (quorvex without --headless), export them "
        "with \"Export Camera Settings...\" to a .cams file, then start: quorvex FILE.cams --headless")));
  core.startCameras();
  const int rc = app.exec();
  core.shutdown();
  return rc;
}

int runWindowed(int argc, char** argv, const qv::CommandLine& cl) {
  const QString noDisplay = qv::missingDisplayReason(qv::DisplayEnvironment::current());
  if (!noDisplay.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(qv::noDisplayMessage(noDisplay)));
    return qv::kNoDisplayExitCode;
  }
  std::optional<qv::DisplayFailureGuard> displayGuard(std::in_place);
  QApplication app(argc, argv);
  displayGuard.reset();
  // The window decides when the program ends: a hidden window (tray) or a closed dialog is no end.
  app.setQuitOnLastWindowClosed(false);
  qv::SystemClock clock;
  qv::QtTimerScheduler timers;
  qv::TMainForm window;
  qv::GuiPrompt boxes(&window);
  window.setBoxPrompt(&boxes);
  qv::setErrorReportPrompt(&window.prompt());
  // Whatever way this function is left, no report may reach the window's prompt after it.
  struct PromptReset {
    ~PromptReset() { qv::setErrorReportPrompt(nullptr); }
  } promptReset;
  qv::AlertsWiring alerts;  // outlives the core, whose shutdown stops its service
  qv::WebAccessWiring web;  // the same for the web server
  qv::WebRoutingWiring routing(web.service());  // after the web server: stopped before it
  qv::ProgramCore core(partsWith(window, window.prompt(), clock, timers));
  window.attachCore(core);
  window.setRelauncher([] {
    if (!QFileInfo(qv::executablePath()).isExecutable()) return false;
    g_relaunchAtExit = true;
    return true;
  });
  window.setWebParts([&web]() -> qv::WebAccessService* { return &web.service(); },
                     [&routing]() -> qv::WebRouting* { return routing.routing(); });
  alerts.installInto(core);
  window.cameraDialog()->setSends(&alerts.sends());
  window.cameraDialog()->setSearchOptions(searchTargetsFromEnvironment);
  web.installInto(core);
  routing.installInto(core);
  auto endProgram = [&] {
    // "Exit" and the tray's "Close" skip the shutdown steps; the cameras' engines still close
    // their files when the core frees them on the way out.
    if (!window.quitAtOnce()) core.shutdown();
    app.quit();
  };
  QObject::connect(&window, &qv::TMainForm::closed, &app, endProgram);
  // "Yes" to the restart offer closes the main window: the close request, then the shutdown.
  qv::setRestartHandler([&] { QMetaObject::invokeMethod(&window, [&] { window.close(); }, Qt::QueuedConnection); });
  // SIGTERM, SIGHUP and SIGINT end the program with the shutdown steps, without any question.
  qv::SignalShutdown signalGuard([&] {
    window.saveWindowPosition();
    endProgram();
  });
  const qv::ProgramCore::StartResult started = core.startUp(optionsFrom(cl));
  if (started != qv::ProgramCore::StartResult::Ready) return 1;
  window.applyStartup(cl.hide);
  qv::WindowScreenshots screenshots(window);
  // Every showing of the window connects and starts the cameras.
  if (!cl.hide) window.show();
  const int rc = app.exec();
  if (window.quitAtOnce())
    window.detachCore();  // the core frees the cameras (their engines close their files)
  else
    core.shutdown();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's own warnings get their journal priority like the event log's lines.
  qv::installQtMessageLevels();
  const qv::CommandLine cl = qv::parseCommandLine(argumentsOf(argc, argv));
  if (!cl.error.isEmpty()) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(cl.error), qPrintable(qv::commandLineUsage()));
    return 2;
  }
  if (cl.help) {
    std::printf("%s\n", qPrintable(qv::commandLineUsage()));
    return 0;
  }
  if (cl.version) {
    std::printf("%s\n", qPrintable(qv::versionText()));
    return 0;
  }
  if (!cl.dumpSettingsPath.isEmpty() || !cl.dumpCamerasPath.isEmpty()) {
    QCoreApplication app(argc, argv);
    return !cl.dumpSettingsPath.isEmpty() ? qv::dumpSettingsFile(cl.dumpSettingsPath)
                                          : qv::dumpCamerasFile(cl.dumpCamerasPath);
  }
  if (cl.analyzeMotion) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return qv::runAnalyzeMotion(QStringList{cl.analyzeMotionFile} + cl.analyzeMotionArguments, out, err);
  }
  if (cl.headless) return runHeadless(argc, argv, cl);
  const int rc = runWindowed(argc, argv, cl);
  if (g_relaunchAtExit && !qv::startNewInstance(qv::originalArguments()))
    std::fprintf(stderr, "Could not start the program again; please start it yourself.\n");
  return rc;
}
