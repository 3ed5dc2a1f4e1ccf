#include "alerts/BackgroundSends.h"

#include "alerts/NetworkAbort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <exception>
#include <system_error>

namespace qv {

BackgroundSends::BackgroundSends()
    : m_receiver(std::make_unique<QObject>()), m_mailbox(std::make_shared<Mailbox>()) {
  m_mailbox->receiver = m_receiver.get();
}

BackgroundSends::~BackgroundSends() { shutdown(std::chrono::milliseconds(0)); }

bool BackgroundSends::start(Work work) {
  if (m_shutDown || !work) return false;
  auto job = std::make_shared<Job>();
  std::shared_ptr<Mailbox> mailbox = m_mailbox;
  BackgroundSends* self = this;
  try {
    job->thread = std::thread([job, mailbox, self, work = std::move(work)] {
      GuiPart guiPart;
      {
        NetworkAbortScope scope(&job->abort);
        // A failing send must end its worker, not the program.
        try {
          guiPart = work();
        } catch (...) {
        }
      }
      std::lock_guard lock(mailbox->mutex);
      if (!mailbox->receiver) return;  // abandoned: nobody is left to take the result
      QMetaObject::invokeMethod(
          mailbox->receiver, [self, job, guiPart] { self->finished(job, guiPart); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    return false;
  }
  m_jobs.push_back(std::move(job));
  return true;
}

void BackgroundSends::finished(const std::shared_ptr<Job>& job, const GuiPart& guiPart) {
  // Queued to m_receiver, which this object owns: runs only while this object exists.
  const auto it = std::find(m_jobs.begin(), m_jobs.end(), job);
  if (it == m_jobs.end()) return;
  // The worker posted this as its last act; joining waits only for its return.
  if (job->thread.joinable()) job->thread.join();
  m_jobs.erase(it);
  if (!guiPart) return;
  try {
    guiPart();
  } catch (...) {
  }
}

int BackgroundSends::running() const { return int(m_jobs.size()); }

bool BackgroundSends::waitForAll(std::chrono::milliseconds limit) {
  QElapsedTimer waited;
  waited.start();
  while (!m_jobs.empty() && m_receiver) {
    // Only the sends' own results: a wait at shutdown must not run the rest of the program.
    QCoreApplication::sendPostedEvents(m_receiver.get());
    if (m_jobs.empty() || waited.elapsed() >= limit.count()) break;
    QThread::msleep(10);
  }
  return m_jobs.empty();
}

bool BackgroundSends::shutdown(std::chrono::milliseconds limit) {
  m_shutDown = true;
  for (const auto& job : m_jobs) job->abort = true;
  const bool allEnded = waitForAll(limit);
  abandonAll();
  return allEnded;
}

void BackgroundSends::abandonAll() {
  {
    std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->receiver = nullptr;
  }
  for (const auto& job : m_jobs) {
    job->abort = true;
    if (job->thread.joinable()) job->thread.detach();
  }
  m_jobs.clear();
  // GUI parts already posted are dropped with the receiver.
  m_receiver.reset();
}

}  // namespace qv
