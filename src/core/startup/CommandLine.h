#pragma once
// The program's command line: "-hide" / "/hide" (any letter case) starts hidden in the tray, a
// first argument naming a .cams file is loaded as the camera file, and a few options for running
// without a window or for one-off jobs.
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

struct CommandLine {
  bool hide = false;
  QString cameraFile;  // the first argument when it ends in ".cams"
  bool headless = false;
  std::optional<int> startMonitoringDelay_sec;  // --start-monitoring[=SECONDS]
  QString dumpSettingsPath;                     // --dump-settings PATH
  QString dumpCamerasPath;                      // --dump-cameras PATH
  bool analyzeMotion = false;                   // --analyze-motion FILE [rest...]
  QString analyzeMotionFile;
  QStringList analyzeMotionArguments;  // everything after FILE, untouched
  bool help = false;
  bool version = false;  // --version, -V
  QString error;  // set when the command line cannot be used; the program prints it and stops
};

inline constexpr int kMaxStartMonitoringDelay_sec = 86400;

// `arguments` without the program name.
CommandLine parseCommandLine(const QStringList& arguments);

// The --help text.
QString commandLineUsage();

// The --version text: "Quorvex 4.7".
QString versionText();

}  // namespace qv
