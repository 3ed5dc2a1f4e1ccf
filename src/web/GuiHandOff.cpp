#include "web/GuiHandOff.h"

#include <QMetaObject>
#include <QThread>
#include <exception>
#include <vector>

namespace qv {

GuiHandOff::GuiHandOff() : m_context(std::make_unique<QObject>()) {
  m_timer = std::thread([this] { runTimer(); });
}

GuiHandOff::~GuiHandOff() {
  close();
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
  }
  m_timerWake.notify_all();
  m_timer.join();
  m_context.reset();
}

void GuiHandOff::runTimer() {
  std::unique_lock lock(m_mutex);
  while (!m_quit) {
    if (m_posted.empty()) {
      m_timerWake.wait(lock);
      continue;
    }
    const Clock::time_point next = m_posted.begin()->first;
    if (Clock::now() < next) {
      m_timerWake.wait_until(lock, next);
      continue;
    }
    std::vector<std::shared_ptr<Posted>> due;
    const auto now = Clock::now();
    while (!m_posted.empty() && m_posted.begin()->first <= now) {
      if (!m_posted.begin()->second->finished) {
        m_posted.begin()->second->finished = true;
        due.push_back(m_posted.begin()->second);
      }
      m_posted.erase(m_posted.begin());
    }
    m_firing = true;
    lock.unlock();
    for (const auto& p : due) p->finish(std::nullopt, true, false);
    lock.lock();
    m_firing = false;
    m_wake.notify_all();
  }
}

void GuiHandOff::post(std::function<WebReply()> work, std::chrono::milliseconds timeout,
                      Done done) {
  auto posted = std::make_shared<Posted>();
  posted->deadline = Clock::now() + timeout;
  posted->finish = [done = std::move(done)](std::optional<WebReply> reply, bool busy, bool) {
    done(std::move(reply), busy);
  };
  {
    std::lock_guard lock(m_mutex);
    if (!m_closed) m_posted.emplace(posted->deadline, posted);
    else posted->finished = true;
  }
  if (posted->finished) {
    posted->finish(std::nullopt, false, true);
    return;
  }
  m_timerWake.notify_all();
  QMetaObject::invokeMethod(
      m_context.get(),
      [this, posted, work = std::move(work)] {
        {
          std::lock_guard lock(m_mutex);
          if (posted->finished) return;  // timed out or closed: never run late
        }
        WebReply reply;
        // An exception must not cross the event loop: the request fails, the program goes on.
        try {
          reply = work();
        } catch (const std::exception& e) {
          reply.status = 500;
          reply.contentType = "text/plain; charset=utf-8";
          reply.body = e.what();
        }
        {
          std::lock_guard lock(m_mutex);
          if (posted->finished) return;
          posted->finished = true;
          // Out of the timer's list at once: what the callback holds (a reply, a connection's
          // request) is freed now, not at the deadline.
          auto [from, to] = m_posted.equal_range(posted->deadline);
          for (auto it = from; it != to; ++it) {
            if (it->second == posted) {
              m_posted.erase(it);
              break;
            }
          }
        }
        posted->finish(std::move(reply), false, false);
        posted->finish = nullptr;
      },
      Qt::QueuedConnection);
}

void GuiHandOff::after(std::chrono::milliseconds duration, std::function<void(bool open)> then) {
  auto posted = std::make_shared<Posted>();
  posted->deadline = Clock::now() + duration;
  posted->finish = [then = std::move(then)](std::optional<WebReply>, bool, bool closed) {
    then(!closed);
  };
  {
    std::lock_guard lock(m_mutex);
    if (!m_closed) m_posted.emplace(posted->deadline, posted);
    else posted->finished = true;
  }
  if (posted->finished) {
    posted->finish(std::nullopt, false, true);
    return;
  }
  m_timerWake.notify_all();
}

std::optional<WebReply> GuiHandOff::call(std::function<WebReply()> work,
                                         std::chrono::milliseconds timeout, bool* busy) {
  if (busy) *busy = false;
  // From the GUI thread itself the wait could never end.
  if (QThread::currentThread() == m_context->thread()) return std::nullopt;
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard lock(m_mutex);
    if (m_closed) return std::nullopt;
    m_pending.insert(pending);
  }
  QMetaObject::invokeMethod(
      m_context.get(),
      [this, pending, work = std::move(work)] {
        {
          std::lock_guard lock(m_mutex);
          if (pending->cancelled) return;
        }
        WebReply reply;
        // An exception must not cross the event loop: the request fails, the program goes on.
        try {
          reply = work();
        } catch (const std::exception& e) {
          reply.status = 500;
          reply.contentType = "text/plain; charset=utf-8";
          reply.body = e.what();
        }
        {
          std::lock_guard lock(m_mutex);
          pending->result = std::move(reply);
          pending->done = true;
        }
        m_wake.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(m_mutex);
  m_wake.wait_for(lock, timeout, [&] { return pending->done || pending->cancelled; });
  const bool closed = m_closed;
  pending->cancelled = true;  // too late now: the work must not run after the caller left
  m_pending.erase(pending);
  if (pending->done) return std::move(pending->result);
  if (busy) *busy = !closed;
  return std::nullopt;
}

void GuiHandOff::close() {
  std::vector<std::shared_ptr<Posted>> open;
  {
    std::unique_lock lock(m_mutex);
    m_closed = true;
    for (const auto& p : m_pending) p->cancelled = true;
    for (const auto& [deadline, p] : m_posted) {
      if (p->finished) continue;
      p->finished = true;
      open.push_back(p);
    }
    m_posted.clear();
    m_wake.notify_all();
    // Callbacks the timer thread already started finish before the caller goes on.
    if (m_timer.get_id() != std::this_thread::get_id())
      m_wake.wait(lock, [&] { return !m_firing; });
  }
  for (const auto& p : open) p->finish(std::nullopt, false, true);
}

void GuiHandOff::reopen() {
  std::lock_guard lock(m_mutex);
  m_closed = false;
}

}  // namespace qv
