#include "mainwindow/MainKeyFilter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QKeyEvent>
#include <QWidget>
#include <optional>

namespace qv {

namespace {
std::optional<PtzDirection> arrowOf(int key) {
  switch (key) {
    case Qt::Key_Up: return PtzDirection::Up;
    case Qt::Key_Down: return PtzDirection::Down;
    case Qt::Key_Left: return PtzDirection::Left;
    case Qt::Key_Right: return PtzDirection::Right;
    default: return std::nullopt;
  }
}
bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
}  // namespace

MainKeyFilter::MainKeyFilter(QWidget& window, Handlers handlers, QObject* parent)
    : QObject(parent), m_window(window), m_handlers(std::move(handlers)) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

MainKeyFilter::~MainKeyFilter() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool MainKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // Only keys delivered to a widget of the main window itself: dialogs, message boxes, menus
  // and full-screen displays are windows of their own and keep their keys.
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool here = widget->window() == &m_window;

  if (isEnter(key->key()) || key->key() == Qt::Key_Escape) {
    if (key->isAutoRepeat()) return here;
    if (type == QEvent::KeyPress) {
      // Seen for every window: a press that went elsewhere cancels one seen here before.
      if (here)
        m_pressedHere.insert(key->key());
      else
        m_pressedHere.remove(key->key());
      return here;
    }
    const bool pressedHere = m_pressedHere.remove(key->key());
    if (!here) return false;
    if (pressedHere) {
      if (isEnter(key->key())) {
        if (m_handlers.enterUp) m_handlers.enterUp();
      } else if (m_handlers.escapeUp) {
        m_handlers.escapeUp();
      }
    }
    return true;
  }
  if (!here) return false;
  // An open menu (or the menu bar moving between its menus) keeps its arrow keys.
  if (qobject_cast<QMenuBar*>(widget) || QApplication::activePopupWidget()) return false;
  if (const auto arrow = arrowOf(key->key())) {
    if (type == QEvent::KeyPress) {
      if (m_handlers.arrowDown) m_handlers.arrowDown(*arrow);
    } else if (!key->isAutoRepeat()) {
      // An auto-repeating key sends release and press pairs; only the real release stops.
      if (m_handlers.arrowUp) m_handlers.arrowUp();
    }
    return true;
  }
  return false;
}

}  // namespace qv
