#include <gtest/gtest.h>

#include <optional>

#include "core/startup/CommandLine.h"

namespace {

struct Expected {
  bool hide = false;
  QString cameraFile;
  bool headless = false;
  std::optional<int> startMonitoring;
  QString dumpSettings;
  QString dumpCameras;
  bool analyze = false;
  QString analyzeFile;
  QStringList analyzeRest;
  bool help = false;
  bool version = false;
  QString errorStart;  // empty: no error
};

struct Case {
  const char* name;
  QStringList args;
  Expected expected;
};

Expected hidden() {
  Expected e;
  e.hide = true;
  return e;
}

Expected error(const char* start) {
  Expected e;
  e.errorStart = QString::fromUtf8(start);
  return e;
}

TEST(CommandLine, Table) {
  Expected camsAndHide = hidden();
  camsAndHide.cameraFile = QStringLiteral("/home/a/site.cams");
  Expected camsOnly;
  camsOnly.cameraFile = QStringLiteral("my cams.cams");
  Expected headlessMonitoring;
  headlessMonitoring.headless = true;
  headlessMonitoring.startMonitoring = 1;
  Expected delayed;
  delayed.startMonitoring = 30;
  Expected zeroDelay;
  zeroDelay.startMonitoring = 0;
  Expected dumps;
  dumps.dumpSettings = QStringLiteral("/tmp/s.txt");
  dumps.dumpCameras = QStringLiteral("/tmp/c.txt");
  Expected analyze;
  analyze.analyze = true;
  analyze.analyzeFile = QStringLiteral("clip.avi");
  analyze.analyzeRest = {QStringLiteral("--grid"), QStringLiteral("8"), QStringLiteral("-hide")};
  Expected analyzeEq;
  analyzeEq.analyze = true;
  analyzeEq.analyzeFile = QStringLiteral("clip.mp4");
  Expected help;
  help.help = true;
  Expected version;
  version.version = true;
  Expected headlessVersion = version;
  headlessVersion.headless = true;

  const Case cases[] = {
      {"nothing", {}, Expected{}},
      {"-hide", {"-hide"}, hidden()},
      {"/hide", {"/hide"}, hidden()},
      {"mixed case", {"-HiDe"}, hidden()},
      {"/HIDE", {"/HIDE"}, hidden()},
      {"--hide", {"--hide"}, hidden()},
      {"camera file first, then hide", {"/home/a/site.cams", "/Hide"}, camsAndHide},
      {"camera file alone", {"my cams.cams"}, camsOnly},
      {"extension is case-sensitive", {"site.CAMS"}, error("Unexpected argument: site.CAMS")},
      {"camera file only as first argument",
       {"-hide", "site.cams"},
       error("Unexpected argument: site.cams")},
      {"hide without its prefix", {"hide"}, error("Unexpected argument: hide")},
      {"headless with default delay", {"--headless", "--start-monitoring"}, headlessMonitoring},
      {"delay given", {"--start-monitoring=30"}, delayed},
      {"zero delay", {"--start-monitoring=0"}, zeroDelay},
      {"negative delay", {"--start-monitoring=-1"}, error("Option --start-monitoring takes")},
      {"delay not a number", {"--start-monitoring=soon"}, error("Option --start-monitoring takes")},
      {"delay too long", {"--start-monitoring=86401"}, error("Option --start-monitoring takes")},
      {"delay as separate word is not taken",
       {"--start-monitoring", "5"},
       error("Unexpected argument: 5")},
      {"dumps, both spellings",
       {"--dump-settings", "/tmp/s.txt", "--dump-cameras=/tmp/c.txt"},
       dumps},
      {"dump without path", {"--dump-settings"}, error("Option --dump-settings needs a value.")},
      {"dump with empty path", {"--dump-cameras="}, error("Option --dump-cameras needs a value.")},
      {"analyze passes the rest through",
       {"--analyze-motion", "clip.avi", "--grid", "8", "-hide"},
       analyze},
      {"analyze with =", {"--analyze-motion=clip.mp4"}, analyzeEq},
      {"analyze without file",
       {"--analyze-motion"},
       error("Option --analyze-motion needs a value.")},
      {"help", {"--help"}, help},
      {"-h", {"-h"}, help},
      {"--version", {"--version"}, version},
      {"-V", {"-V"}, version},
      {"version among other options", {"--headless", "-V"}, headlessVersion},
      {"-v is not the version", {"-v"}, error("Unknown option: -v")},
      {"--version takes no value", {"--version=1"}, error("Unknown option: --version=1")},
      {"unknown option", {"--bogus"}, error("Unknown option: --bogus")},
      {"near miss", {"--headless=1"}, error("Unknown option: --headless=1")},
      {"prefix of an option", {"--dump-settingsX", "a"}, error("Unknown option: --dump-settingsX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qv::CommandLine r = qv::parseCommandLine(c.args);
    const Expected& e = c.expected;
    if (!e.errorStart.isEmpty()) {
      EXPECT_TRUE(r.error.startsWith(e.errorStart)) << r.error.toStdString();
      continue;
    }
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.hide, e.hide);
    EXPECT_EQ(r.cameraFile, e.cameraFile);
    EXPECT_EQ(r.headless, e.headless);
    EXPECT_EQ(r.startMonitoringDelay_sec, e.startMonitoring);
    EXPECT_EQ(r.dumpSettingsPath, e.dumpSettings);
    EXPECT_EQ(r.dumpCamerasPath, e.dumpCameras);
    EXPECT_EQ(r.analyzeMotion, e.analyze);
    EXPECT_EQ(r.analyzeMotionFile, e.analyzeFile);
    EXPECT_EQ(r.analyzeMotionArguments, e.analyzeRest);
    EXPECT_EQ(r.help, e.help);
    EXPECT_EQ(r.version, e.version);
  }
}

}  // namespace
