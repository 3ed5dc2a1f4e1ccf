#pragma once
// Runs work for the server on the GUI thread: call() waits for it, post() answers through a
// callback so that no thread waits. close() (GUI thread, before the server stops) answers every
// waiter with no answer and refuses later calls, so a request that arrives while the program
// closes gets an error instead of waiting for an event loop that no longer runs.
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "web/WebMessages.h"

namespace qv {

class GuiHandOff {
public:
  GuiHandOff();  // on the GUI thread
  ~GuiHandOff();
  GuiHandOff(const GuiHandOff&) = delete;
  GuiHandOff& operator=(const GuiHandOff&) = delete;

  // From any thread but the GUI thread. nullopt when closed, closing, or without an answer
  // within `timeout` (the work is then dropped, never run late). `busy` (when given) tells the
  // last case apart: the GUI thread was running but did not get to the work in time.
  std::optional<WebReply> call(std::function<WebReply()> work, std::chrono::milliseconds timeout,
                               bool* busy = nullptr);
  // The same without waiting: `done` gets the answer (on the GUI thread), or nullopt with `busy`
  // when the time-out passed first (on the hand-off's timer thread), or nullopt at once when
  // closed, or from close(). Called exactly once.
  using Done = std::function<void(std::optional<WebReply> reply, bool busy)>;
  void post(std::function<WebReply()> work, std::chrono::milliseconds timeout, Done done);
  // `then(true)` after `duration` (timer thread), or `then(false)` when closed first.
  void after(std::chrono::milliseconds duration, std::function<void(bool open)> then);

  // After close() returns, no callback of post() or after() runs any more.
  void close();
  void reopen();

private:
  using Clock = std::chrono::steady_clock;
  // A post() or after() not yet answered.
  struct Posted {
    bool finished = false;  // under m_mutex: whoever sets it calls `finish`
    Clock::time_point deadline;
    std::function<void(std::optional<WebReply>, bool busy, bool closed)> finish;
  };
  void runTimer();

  struct Pending {
    bool done = false;
    bool cancelled = false;
    std::optional<WebReply> result;
  };

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_closed = false;
  std::set<std::shared_ptr<Pending>> m_pending;
  std::multimap<Clock::time_point, std::shared_ptr<Posted>> m_posted;  // by deadline
  std::condition_variable m_timerWake;
  bool m_firing = false;  // the timer thread is running callbacks
  bool m_quit = false;
  std::thread m_timer;
  // Queued work runs in this object's thread; declared last, it goes first, and Qt drops any
  // work still queued for it.
  std::unique_ptr<QObject> m_context;
};

}  // namespace qv
