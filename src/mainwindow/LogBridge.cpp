#include "mainwindow/LogBridge.h"

#include <QDateTime>
#include <QMutex>

#include "platform/Log.h"
#include "ui/eventlog/EventLogWidget.h"

namespace qv {

// Shared with the sink, which may still run on another thread while the bridge goes away.
struct LogBridge::Target {
  QMutex mutex;
  LogBridge* bridge = nullptr;
};

LogBridge::LogBridge(EventLogWidget& log, QObject* parent)
    : QObject(parent), m_log(&log), m_target(std::make_shared<Target>()) {
  m_target->bridge = this;
  std::shared_ptr<Target> target = m_target;
  setLogSink([target](const QString& text, const QString& link) {
    const QDateTime when = QDateTime::currentDateTime();
    QMutexLocker lock(&target->mutex);
    LogBridge* bridge = target->bridge;
    if (!bridge) return;
    // Always queued, even on the GUI thread: a line written while the table is busy (or from
    // inside a paint) lands after that work. Events for a deleted bridge are dropped by Qt.
    QMetaObject::invokeMethod(
        bridge, [bridge, text, link, when] {
          if (bridge->m_log) bridge->m_log->logLineWithLink(text, link, when);
        },
        Qt::QueuedConnection);
  });
}

LogBridge::~LogBridge() {
  setLogSink({});
  QMutexLocker lock(&m_target->mutex);
  m_target->bridge = nullptr;
}

}  // namespace qv
