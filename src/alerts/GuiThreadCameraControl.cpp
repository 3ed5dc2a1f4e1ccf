#include "alerts/GuiThreadCameraControl.h"

#include <QMetaObject>
#include <QThread>
#include <exception>

namespace qv {

template <typename F>
void GuiThreadCameraControl::onGuiThread(F&& call) {
  QObject* context = m_context.data();
  if (!context) return;  // the owner is gone: the program is ending
  if (QThread::currentThread() == context->thread()) {
    call();  // a blocking hand-off to our own thread would never return
    return;
  }
  // A failing camera action must not unwind through the GUI thread's event loop: it is carried
  // back and raised here, on the worker, which ends its poll.
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      context,
      [&] {
        try {
          call();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

int GuiThreadCameraControl::cameraCount() {
  int n = 0;
  onGuiThread([&] { n = m_inner.cameraCount(); });
  return n;
}

QString GuiThreadCameraControl::cameraTitle(int index) {
  QString s;
  onGuiThread([&] { s = m_inner.cameraTitle(index); });
  return s;
}

bool GuiThreadCameraControl::cameraWorking(int index) {
  bool b = false;
  onGuiThread([&] { b = m_inner.cameraWorking(index); });
  return b;
}

bool GuiThreadCameraControl::monitoringEnabled(int index) {
  bool b = false;
  onGuiThread([&] { b = m_inner.monitoringEnabled(index); });
  return b;
}

bool GuiThreadCameraControl::sendsEmail(int index) {
  bool b = false;
  onGuiThread([&] { b = m_inner.sendsEmail(index); });
  return b;
}

QString GuiThreadCameraControl::alertPhoneNumber(int index) {
  QString s;
  onGuiThread([&] { s = m_inner.alertPhoneNumber(index); });
  return s;
}

void GuiThreadCameraControl::setMonitoring(int index, bool on) {
  onGuiThread([&] { m_inner.setMonitoring(index, on); });
}

void GuiThreadCameraControl::refreshInitialSnapshots(int index) {
  onGuiThread([&] { m_inner.refreshInitialSnapshots(index); });
}

void GuiThreadCameraControl::captureSnapshot(int index) {
  onGuiThread([&] { m_inner.captureSnapshot(index); });
}

EmailJob GuiThreadCameraControl::snapshotEmailJob(int index) {
  EmailJob job;
  onGuiThread([&] { job = m_inner.snapshotEmailJob(index); });
  return job;
}

void GuiThreadCameraControl::log(const QString& line) {
  onGuiThread([&] { m_inner.log(line); });
}

}  // namespace qv
