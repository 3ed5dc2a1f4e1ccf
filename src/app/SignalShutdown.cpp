#include "SignalShutdown.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Only lock-free atomics may be touched inside a signal handler.
std::atomic<int> gReadEnd{-1};
std::atomic<int> gWriteEnd{-1};  // -1 once the shutdown can no longer be asked for
std::atomic<int> gFirstSigno{0};
std::atomic<std::int64_t> gFirstAt_ms{0};  // 0 until the first handler has stored it
static_assert(std::atomic<int>::is_always_lock_free &&
              std::atomic<std::int64_t>::is_always_lock_free);

std::int64_t monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);  // async-signal-safe
  const std::int64_t ms = std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return ms > 0 ? ms : 1;
}

void onSignal(int signo) {
  const int savedErrno = errno;
  const std::int64_t now = monotonic_ms();
  int first = 0;
  if (gFirstSigno.compare_exchange_strong(first, signo)) {
    gFirstAt_ms.store(now);
    const int fd = gWriteEnd.load();
    // Nobody left to run the shutdown (the program is on its way out): the signal's usual end.
    if (fd < 0) _exit(128 + signo);
    const char byte = char(signo);
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  } else {
    // Another thread may be inside the first handler right now: its time is not stored yet,
    // and this signal is certainly the same request.
    const std::int64_t firstAt = gFirstAt_ms.load();
    const std::int64_t since = firstAt == 0 ? 0 : now - firstAt;
    if (classifyRepeatedSignal(first, signo, since) == RepeatedSignal::EndNow) _exit(128 + signo);
  }
  errno = savedErrno;
}
}  // namespace

RepeatedSignal classifyRepeatedSignal(int firstSigno, int signo, std::int64_t sinceFirst_ms) {
  (void)firstSigno;
  // Ctrl+C while the shutdown runs is a person who wants it over.
  if (signo == SIGINT) return RepeatedSignal::EndNow;
  return sinceFirst_ms <= kSameRequest_ms ? RepeatedSignal::SameRequest : RepeatedSignal::EndNow;
}

SignalShutdown::SignalShutdown(std::function<void()> onFirstSignal, QObject* parent)
    : QObject(parent), m_onFirstSignal(std::move(onFirstSignal)) {
  int fds[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  gFirstSigno.store(0);
  gFirstAt_ms.store(0);
  gReadEnd.store(fds[0]);
  gWriteEnd.store(fds[1]);
  m_notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &SignalShutdown::readSignal);
  struct sigaction sa {};
  sa.sa_handler = &onSignal;
  sigemptyset(&sa.sa_mask);
  // One handler at a time on a thread: a signal arriving while the first is being noted waits.
  for (int signo : kHandledSignals) sigaddset(&sa.sa_mask, signo);
  sa.sa_flags = SA_RESTART;
  for (int signo : kHandledSignals) sigaction(signo, &sa, nullptr);
}

// The handlers stay: the repeat of a signal that ran the shutdown may still be on its way, and
// must not kill the process between a finished shutdown and its exit code. The socket pair stays
// open too: a handler on another thread may be about to write to it, and a closed or reused
// descriptor there would raise SIGPIPE or write into some file.
SignalShutdown::~SignalShutdown() {
  delete m_notifier;
  m_notifier = nullptr;
  gWriteEnd.store(-1);
}

void SignalShutdown::readSignal() {
  char byte = 0;
  [[maybe_unused]] const ssize_t n = ::read(gReadEnd.load(), &byte, 1);
  if (m_handled) return;
  m_handled = true;
  if (m_onFirstSignal) m_onFirstSignal();
}

}  // namespace qv
