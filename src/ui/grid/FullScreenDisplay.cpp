#include "ui/grid/FullScreenDisplay.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include "ui/grid/CameraView.h"

namespace qv {

FullScreenDisplay::FullScreenDisplay(CameraView& view, int monitorIndex)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_view(view), m_monitor(monitorIndex) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // On another monitor the main window keeps the keyboard (its ESC ends full screen there).
  if (monitorIndex != 0) setAttribute(Qt::WA_ShowWithoutActivating);
  setCursor(Qt::BlankCursor);
}

void FullScreenDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage picture = m_view.liveVisible() ? m_view.displayPicture(size()) : QImage();
  if (picture.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawImage(rect(), picture);
}

void FullScreenDisplay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (!event->isAutoRepeat()) m_escapePressed = true;
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FullScreenDisplay::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape || event->isAutoRepeat()) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  event->accept();
  if (!m_escapePressed) return;
  m_escapePressed = false;
  // The main window hears of it first (it stamps the camera and may restore its frame); on
  // another monitor it also decides whether full screen ends.
  emit escapeReleased();
  if (m_monitor == 0) close();
}

void FullScreenDisplay::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit closed();
}

}  // namespace qv
