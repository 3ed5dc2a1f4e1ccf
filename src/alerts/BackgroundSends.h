#pragma once
// Sends that must not hold up the GUI thread (alert e-mail and SMS, test e-mail and SMS) run
// here, each on a worker thread of its own. The worker gets copies of everything it needs and
// returns what is left to do on the GUI thread (log lines, clearing marks, showing a result);
// that part arrives there through a queued call.
//
// Closing: shutdown() asks every running send to stop (their transfers end within about a
// second), waits a bounded time while delivering what they hand back, and abandons the rest: an
// abandoned worker finishes on its own and its GUI part is dropped.
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

class BackgroundSends {
public:
  using GuiPart = std::function<void()>;
  using Work = std::function<GuiPart()>;

  // On the thread that takes the results (the GUI thread).
  BackgroundSends();
  ~BackgroundSends();  // abandons what is still running
  BackgroundSends(const BackgroundSends&) = delete;
  BackgroundSends& operator=(const BackgroundSends&) = delete;

  // Runs `work` on a new worker thread, under an abort flag that its transfers check. False
  // (and `work` never runs) after shutdown or when no thread can be started. This and the calls
  // below belong to the GUI thread.
  bool start(Work work);
  // Sends started and not yet handed back.
  int running() const;
  // Waits (delivering GUI parts) until no send is running or `limit` has passed; true when none
  // is left.
  bool waitForAll(std::chrono::milliseconds limit);
  // Asks every send to stop, waits up to `limit`, abandons the rest; later start() calls fail.
  // True when every send ended in time.
  bool shutdown(std::chrono::milliseconds limit);

private:
  struct Job {
    std::atomic<bool> abort{false};
    std::thread thread;
  };
  // Where workers post their GUI parts; emptied when the receiver goes.
  struct Mailbox {
    std::mutex mutex;
    QObject* receiver = nullptr;
  };
  void finished(const std::shared_ptr<Job>& job, const GuiPart& guiPart);
  void abandonAll();

  std::unique_ptr<QObject> m_receiver;
  std::shared_ptr<Mailbox> m_mailbox;
  std::vector<std::shared_ptr<Job>> m_jobs;  // GUI thread
  bool m_shutDown = false;
};

}  // namespace qv
