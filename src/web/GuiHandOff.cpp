#include "web/GuiHandOff.h"

#include <QMetaObject>
#include <QThread>
#include <exception>

namespace qv {

GuiHandOff::GuiHandOff() : m_context(std::make_unique<QObject>()) {}

GuiHandOff::~GuiHandOff() {
  close();
  m_context.reset();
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

bool GuiHandOff::sleepUnlessClosed(std::chrono::milliseconds duration) {
  std::unique_lock lock(m_mutex);
  return !m_wake.wait_for(lock, duration, [&] { return m_closed; });
}

void GuiHandOff::close() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    for (const auto& p : m_pending) p->cancelled = true;
  }
  m_wake.notify_all();
}

void GuiHandOff::reopen() {
  std::lock_guard lock(m_mutex);
  m_closed = false;
}

}  // namespace qv
