#pragma once
// Runs work for a connection thread on the GUI thread and waits for it. close() (GUI thread,
// before the server's threads are joined) wakes every waiter with no answer and refuses later
// calls, so a request that arrives while the program closes gets an error instead of waiting
// for an event loop that no longer runs.
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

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
  // Waits `duration` unless closed meanwhile; false when closed.
  bool sleepUnlessClosed(std::chrono::milliseconds duration);

  void close();
  void reopen();

private:
  struct Pending {
    bool done = false;
    bool cancelled = false;
    std::optional<WebReply> result;
  };

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_closed = false;
  std::set<std::shared_ptr<Pending>> m_pending;
  // Queued work runs in this object's thread; declared last, it goes first, and Qt drops any
  // work still queued for it.
  std::unique_ptr<QObject> m_context;
};

}  // namespace qv
