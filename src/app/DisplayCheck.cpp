#include "app/DisplayCheck.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qv {

namespace {

bool hasX11(const DisplayEnvironment& env) { return !env.variable("DISPLAY").trimmed().isEmpty(); }

bool hasWayland(const DisplayEnvironment& env) {
  const QString name = env.variable("WAYLAND_DISPLAY").trimmed();
  if (name.startsWith(u'/')) return env.socketExists(name);
  if (!name.isEmpty()) return true;
  // Without WAYLAND_DISPLAY the Wayland client library tries "wayland-0" in the runtime folder.
  const QString runtime = env.variable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && env.socketExists(runtime + QStringLiteral("/wayland-0"));
}

// Messages Qt wrote while the application object was being made.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
QtMessageHandler gPrevious = nullptr;
std::unique_ptr<QList<HeldMessage>> gHeld;

void printHeld(FILE* to) {
  if (!gHeld) return;
  for (const HeldMessage& m : *gHeld) std::fprintf(to, "%s\n", qPrintable(m.text));
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (gHeld) gHeld->append({type, QByteArray(context.category ? context.category : ""), text});
    return;
  }
  // The platform plugin could not start: say so in terms the user can act on, keep Qt's
  // details below for whoever has to dig, and end without a core dump.
  std::fprintf(stderr, "%s\n\n", qPrintable(noDisplayMessage(
                                      QStringLiteral("the window system could not be started"))));
  printHeld(stderr);
  std::fprintf(stderr, "%s\n", qPrintable(text));
  std::fflush(stderr);
  std::_Exit(kNoDisplayExitCode);
}

}  // namespace

DisplayEnvironment DisplayEnvironment::current() {
  DisplayEnvironment env;
  env.variable = [](const char* name) { return qEnvironmentVariable(name); };
  env.socketExists = [](const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir() && !info.isFile();
  };
  return env;
}

QString missingDisplayReason(const DisplayEnvironment& env) {
  const QString requested = env.variable("QT_QPA_PLATFORM").trimmed();
  if (requested.isEmpty()) {
    if (hasX11(env) || hasWayland(env)) return {};
    return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  // Qt tries the listed platforms in order; one that can start is enough.
  bool needsWindowSystem = true;
  for (const QString& entry : requested.split(u';', Qt::SkipEmptyParts)) {
    const QString name = entry.section(u':', 0, 0).trimmed().toLower();
    if (name == QStringLiteral("xcb")) {
      if (hasX11(env)) return {};
    } else if (name.startsWith(QStringLiteral("wayland"))) {
      if (hasWayland(env)) return {};
    } else if (!name.isEmpty()) {
      needsWindowSystem = false;  // offscreen, minimal, eglfs, linuxfb, vnc, ...: the plugin decides
    }
  }
  if (!needsWindowSystem) return {};
  return QStringLiteral("QT_QPA_PLATFORM is \"%1\", but no such display is set (DISPLAY, WAYLAND_DISPLAY)")
      .arg(requested);
}

QString noDisplayMessage(const QString& reason) {
  return QStringLiteral(
             "quorvex: no display was found (%1), so the window cannot open.\n"
             "To run without a window, start the program with --headless:\n"
             "  quorvex FILE.cams --headless\n"
             "FILE.cams holds the cameras: set them up in the window on a machine with a display "
             "and export them with \"Export Camera Settings...\"; without FILE.cams the stored "
             "cameras are used.")
      .arg(reason);
}

DisplayFailureGuard::DisplayFailureGuard() {
  gHeld = std::make_unique<QList<HeldMessage>>();
  gPrevious = qInstallMessageHandler(holdOrFail);
}

DisplayFailureGuard::~DisplayFailureGuard() {
  qInstallMessageHandler(gPrevious);
  const std::unique_ptr<QList<HeldMessage>> held = std::move(gHeld);
  for (const HeldMessage& m : *held) {
    const QMessageLogContext context(nullptr, 0, nullptr,
                                     m.category.isEmpty() ? "default" : m.category.constData());
    if (gPrevious) gPrevious(m.type, context, m.text);
  }
}

}  // namespace qv
