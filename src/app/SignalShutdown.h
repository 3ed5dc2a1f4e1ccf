#pragma once
// SIGTERM, SIGHUP and SIGINT: the first one asks the event loop to run the shutdown sequence
// (through a self-pipe, since almost nothing may run inside a signal handler), which seals every
// recording and writes the camera file. SIGHUP is no exception: a headless run started over SSH
// gets it when the session drops.
//
// A repeated signal is not always an impatient user. GNU timeout and some supervisors signal
// the program and then its whole process group, so the same request arrives twice at once: a
// SIGTERM or SIGHUP within kSameRequest_ms of the first signal is ignored. A later one, or
// SIGINT again (Ctrl+C twice), ends the process at once.
#include <QObject>
#include <cstdint>
#include <functional>

class QSocketNotifier;

namespace qv {

inline constexpr std::int64_t kSameRequest_ms = 2000;

enum class RepeatedSignal { SameRequest, EndNow };

// What a signal `signo` that follows the first one (`firstSigno`, `sinceFirst_ms` before) means.
// Async-signal-safe.
RepeatedSignal classifyRepeatedSignal(int firstSigno, int signo, std::int64_t sinceFirst_ms);

class SignalShutdown : public QObject {
  Q_OBJECT
public:
  // `onFirstSignal` runs on the thread of this object's event loop.
  explicit SignalShutdown(std::function<void()> onFirstSignal, QObject* parent = nullptr);
  ~SignalShutdown() override;

private:
  void readSignal();

  std::function<void()> m_onFirstSignal;
  QSocketNotifier* m_notifier = nullptr;
  bool m_handled = false;
};

}  // namespace qv
