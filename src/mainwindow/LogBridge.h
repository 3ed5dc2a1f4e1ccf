#pragma once
// Feeds the program's event log (qv::logLine, from any thread) into the window's log table.
// Lines are dated where they are written and reach the table through a queued hop to the GUI
// thread, in the order they were written. The window's log stays in the window: lines carry
// phone numbers, SMS texts and addresses, which have no business on a terminal or in a
// session's journal (only the headless program writes its log to standard output).
#include <QObject>
#include <QPointer>
#include <memory>

namespace qv {

class EventLogWidget;

class LogBridge : public QObject {
  Q_OBJECT
public:
  // Installs itself as the log sink; the destructor restores the default sink.
  explicit LogBridge(EventLogWidget& log, QObject* parent = nullptr);
  ~LogBridge() override;

  struct Target;

private:
  QPointer<EventLogWidget> m_log;
  std::shared_ptr<Target> m_target;
};

}  // namespace qv
