#include "core/startup/CommandLine.h"

#include "core/startup/Translation.h"
#include "platform/Version.h"

namespace qv {

namespace {
bool isHideSwitch(const QString& argument) {
  // "--hide" too: it is how every other option here is spelled.
  return argument.compare(QStringLiteral("-hide"), Qt::CaseInsensitive) == 0 ||
         argument.compare(QStringLiteral("/hide"), Qt::CaseInsensitive) == 0 ||
         argument.compare(QStringLiteral("--hide"), Qt::CaseInsensitive) == 0;
}

// "--name=value" or "--name value"; false with `error` set when the value is missing.
bool takeValue(const QStringList& arguments, qsizetype& i, const QString& name, QString& value,
               QString& error) {
  const QString& argument = arguments.at(i);
  if (argument.size() > name.size() && argument.at(name.size()) == u'=') {
    value = argument.mid(name.size() + 1);
  } else if (i + 1 < arguments.size()) {
    value = arguments.at(++i);
  } else {
    value.clear();
  }
  if (value.isEmpty()) {
    error = tr(QStringLiteral("Option %1 needs a value.")).arg(name);
    return false;
  }
  return true;
}

bool optionIs(const QString& argument, const QString& name) {
  return argument == name || (argument.startsWith(name) && argument.size() > name.size() &&
                              argument.at(name.size()) == u'=');
}
}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
  CommandLine result;
  const QString startMonitoring = QStringLiteral("--start-monitoring");
  const QString dumpSettings = QStringLiteral("--dump-settings");
  const QString dumpCameras = QStringLiteral("--dump-cameras");
  const QString analyzeMotion = QStringLiteral("--analyze-motion");

  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (i == 0 && argument.endsWith(QStringLiteral(".cams"))) {
      result.cameraFile = argument;
    } else if (isHideSwitch(argument)) {
      result.hide = true;
    } else if (argument == QStringLiteral("--headless")) {
      result.headless = true;
    } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
      result.help = true;
    } else if (argument == QStringLiteral("--version") || argument == QStringLiteral("-V")) {
      result.version = true;
    } else if (argument == startMonitoring) {
      result.startMonitoringDelay_sec = 1;
    } else if (argument.startsWith(startMonitoring + u'=')) {
      bool ok = false;
      const int seconds = argument.mid(startMonitoring.size() + 1).toInt(&ok);
      if (!ok || seconds < 0 || seconds > kMaxStartMonitoringDelay_sec) {
        result.error = tr(QStringLiteral("Option %1 takes a number of seconds from 0 to %2."))
                           .arg(startMonitoring)
                           .arg(kMaxStartMonitoringDelay_sec);
        return result;
      }
      result.startMonitoringDelay_sec = seconds;
    } else if (optionIs(argument, dumpSettings)) {
      if (!takeValue(arguments, i, dumpSettings, result.dumpSettingsPath, result.error))
        return result;
    } else if (optionIs(argument, dumpCameras)) {
      if (!takeValue(arguments, i, dumpCameras, result.dumpCamerasPath, result.error))
        return result;
    } else if (optionIs(argument, analyzeMotion)) {
      if (!takeValue(arguments, i, analyzeMotion, result.analyzeMotionFile, result.error))
        return result;
      result.analyzeMotion = true;
      result.analyzeMotionArguments = arguments.mid(i + 1);
      break;
    } else if (argument.startsWith(u'-')) {
      result.error = tr(QStringLiteral("Unknown option: %1")).arg(argument);
      return result;
    } else {
      result.error = tr(QStringLiteral("Unexpected argument: %1")).arg(argument);
      return result;
    }
  }
  return result;
}

QString commandLineUsage() {
  return tr(QStringLiteral(
      "Usage: quorvex [FILE.cams] [options]\n"
      "  FILE.cams                   load this camera file instead of the stored one\n"
      "  -hide, /hide                start hidden in the tray\n"
      "  --headless                  run without a window; the event log goes to standard output.\n"
      "                              SIGTERM, SIGHUP (e.g. a closed SSH session) and SIGINT (Ctrl+C)\n"
      "                              end it cleanly: every recording is closed and the cameras are\n"
      "                              saved. A repeated SIGTERM or SIGHUP within 2 seconds is the same\n"
      "                              request; SIGINT twice, or another signal later, ends it at once.\n"
      "  --start-monitoring[=SECONDS]  start monitoring every camera after SECONDS (default 1)\n"
      "  --dump-settings PATH        print the settings file PATH as JSON\n"
      "  --dump-cameras PATH         print the camera file PATH as JSON\n"
      "  --analyze-motion FILE [ARGS...]  run the motion detector over a video file\n"
      "  --version, -V               print the program's name and version\n"
      "  --help                      show this text"));
}

QString versionText() { return QStringLiteral("Quorvex ") + QLatin1String(kProgramVersion); }

}  // namespace qv
