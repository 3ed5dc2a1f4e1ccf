#pragma once
// Whether the windowed program can open a display, decided before QApplication exists: without
// one, Qt's platform plugin aborts the process with a message about plugins that tells the user
// nothing about running the program without a window.
#include <QString>
#include <functional>

namespace qv {

// The part of the environment the decision reads; `variable` returns an empty string for an
// unset variable.
struct DisplayEnvironment {
  std::function<QString(const char* name)> variable;
  std::function<bool(const QString& path)> socketExists;  // a Wayland socket
  static DisplayEnvironment current();
};

// Empty when a display may be there (the platform plugin will tell); otherwise why there is
// none. Reads QT_QPA_PLATFORM (a list, "name[:options];..."), DISPLAY, WAYLAND_DISPLAY and
// XDG_RUNTIME_DIR; platforms that need no window system (offscreen, eglfs, vnc, ...) pass.
QString missingDisplayReason(const DisplayEnvironment& env);

// What the user reads when the window cannot open: the reason and how to run headless.
QString noDisplayMessage(const QString& reason);

// Turns a platform plugin failure while QApplication is being made into the message above and
// a plain non-zero exit instead of an abort. Qt's own lines from that time are kept and printed
// after the message when the plugin fails, or passed on as usual when it does not.
class DisplayFailureGuard {
public:
  DisplayFailureGuard();
  ~DisplayFailureGuard();  // the window system is up: Qt's messages go their usual way again
  DisplayFailureGuard(const DisplayFailureGuard&) = delete;
  DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;
};

constexpr int kNoDisplayExitCode = 3;

}  // namespace qv
