// Whether the windowed program may try to open a display, and what happens when the platform
// plugin fails anyway.
#include "app/DisplayCheck.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QStringList>

namespace {

qv::DisplayEnvironment fakeEnvironment(const QMap<QString, QString>& variables, const QSet<QString>& sockets) {
  qv::DisplayEnvironment env;
  env.variable = [variables](const char* name) { return variables.value(QString::fromLatin1(name)); };
  env.socketExists = [sockets](const QString& path) { return sockets.contains(path); };
  return env;
}

TEST(DisplayCheck, ADisplayIsNeededOnlyWhereTheChosenPlatformNeedsOne) {
  const QString runtime = QStringLiteral("/run/user/1000");
  const QSet<QString> waylandSocket{runtime + QStringLiteral("/wayland-0")};
  const struct {
    const char* name;
    QMap<QString, QString> variables;
    QSet<QString> sockets;
    bool displayMissing;
  } cases[] = {
      {"nothing set", {}, {}, true},
      {"blank DISPLAY", {{"DISPLAY", "  "}}, {}, true},
      {"X11", {{"DISPLAY", ":0"}}, {}, false},
      {"Wayland by name", {{"WAYLAND_DISPLAY", "wayland-1"}}, {}, false},
      {"Wayland default socket", {{"XDG_RUNTIME_DIR", runtime}}, waylandSocket, false},
      {"runtime folder without socket", {{"XDG_RUNTIME_DIR", runtime}}, {}, true},
      {"Wayland by absent path", {{"WAYLAND_DISPLAY", "/tmp/none"}}, {}, true},
      {"offscreen needs none", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
      {"eglfs needs none", {{"QT_QPA_PLATFORM", "eglfs"}}, {}, false},
      {"xcb without X11", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
      {"xcb with options", {{"QT_QPA_PLATFORM", "xcb:nograb"}}, {}, true},
      {"wayland without Wayland", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, {}, true},
      {"list, second fits", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, {}, false},
      {"list with offscreen", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString reason = qv::missingDisplayReason(fakeEnvironment(c.variables, c.sockets));
    EXPECT_EQ(!reason.isEmpty(), c.displayMissing) << reason.toStdString();
  }
}

TEST(DisplayCheck, TheMessageSaysHowToRunWithoutAWindow) {
  const QString text = qv::noDisplayMessage(QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set"));
  EXPECT_TRUE(text.contains(QStringLiteral("no display was found")));
  EXPECT_TRUE(text.contains(QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")));
  EXPECT_TRUE(text.contains(QStringLiteral("--headless")));
  EXPECT_TRUE(text.contains(QStringLiteral(".cams")));
}

QStringList gSeen;
void noteMessage(QtMsgType, const QMessageLogContext&, const QString& text) { gSeen << text; }

TEST(DisplayFailureGuard, QtsLinesAreHeldAndPassedOnWhenAllGoesWell) {
  gSeen.clear();
  const QtMessageHandler before = qInstallMessageHandler(noteMessage);
  {
    qv::DisplayFailureGuard guard;
    qWarning("qt.qpa: something about fonts");
    EXPECT_TRUE(gSeen.isEmpty());
  }
  qWarning("after");
  qInstallMessageHandler(before);
  EXPECT_EQ(gSeen, (QStringList{QStringLiteral("qt.qpa: something about fonts"), QStringLiteral("after")}));
}

TEST(DisplayFailureGuard, APluginFailureEndsWithTheMessageAndAnExitCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qv::DisplayFailureGuard guard;
        qWarning("qt.qpa.xcb: could not connect to display :4242");
        qFatal("This application failed to start because no Qt platform plugin could be initialized.");
      },
      ::testing::ExitedWithCode(qv::kNoDisplayExitCode),
      "no display was found.*--headless.*could not connect to display :4242.*"
      "no Qt platform plugin");
}

}  // namespace
