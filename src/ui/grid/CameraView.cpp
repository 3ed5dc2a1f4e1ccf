#include "ui/grid/CameraView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "core/Camera.h"
#include "ui/grid/FullScreenDisplay.h"

namespace qv {

CameraView::CameraView(TCamera& camera, QWidget* parent) : QWidget(parent), m_camera(camera) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  followEngine();
}

CameraView::~CameraView() {
  m_request.clear();
  m_fullScreenRequest.clear();
  if (m_fullScreen) {
    // The window must not call back into a view that is going away.
    disconnect(m_fullScreen, nullptr, this, nullptr);
    delete m_fullScreen.data();
  }
}

void CameraView::setEngine(CameraEngine* engine) {
  m_explicitEngine = engine;
  followEngine();
  update();
}

CameraEngine* CameraView::engine() const {
  if (m_explicitEngine) return m_explicitEngine;
  CameraRuntime* runtime = CameraRuntime::of(m_camera);
  return runtime ? runtime->Grabber() : nullptr;
}

void CameraView::followEngine() {
  CameraEngine* current = engine();
  if (current == m_connectedEngine) return;
  if (m_connectedEngine) disconnect(m_connectedEngine, nullptr, this, nullptr);
  m_connectedEngine = current;
  if (current) connect(current, &CameraEngine::frameAvailable, this, &CameraView::onFrame);
  updateDisplayRequests();
}

TVideoGrabber* CameraView::videoGrabber() const {
  auto* advanced = qobject_cast<TAdvancedVideoGrabber*>(engine());
  return advanced ? &advanced->videoGrabber() : nullptr;
}

void CameraView::updateDisplayRequests() {
  TVideoGrabber* grabber = m_liveVisible ? videoGrabber() : nullptr;
  m_request.set(isVisible() ? grabber : nullptr, (QSizeF(size()) * devicePixelRatioF()).toSize());
  m_fullScreenRequest.set(m_fullScreen && m_fullScreen->isVisible() ? grabber : nullptr,
                          m_fullScreen ? m_fullScreen->size() : QSize());
}

void CameraView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateDisplayRequests();
}

void CameraView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_request.clear();
}

void CameraView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateDisplayRequests();
}

void CameraView::onFrame() {
  if (m_fullScreen) {
    updateDisplayRequests();  // the window's size settles after it is shown
    m_fullScreen->update();
  }
  // The engine already coalesces its signal; this keeps at most one repaint pending here too,
  // so a busy GUI thread never collects a backlog of paints. A hidden view gets no paint that
  // would clear the mark, so it asks for none.
  if (m_updatePending || !isVisible()) return;
  m_updatePending = true;
  update();
}

QImage CameraView::displayPicture(const QSize& size) const {
  if (size.isEmpty()) return {};
  CameraEngine* e = engine();
  if (!e) return {};
  if (auto* advanced = qobject_cast<TAdvancedVideoGrabber*>(e))
    return advanced->videoGrabber().composeDisplay(size);
  // Other engines offer only their latest frame.
  const QImage frame = e->LastFrame();
  if (frame.isNull()) return {};
  return frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void CameraView::paintEvent(QPaintEvent*) {
  m_updatePending = false;
  followEngine();
  updateDisplayRequests();  // e.g. the screen's pixel ratio changed
  QPainter p(this);
  // Composed at device pixels, so a high-density screen gets a sharp picture.
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  QImage picture = m_liveVisible ? displayPicture(pixels) : QImage();
  if (picture.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  picture.setDevicePixelRatio(dpr);
  if (picture.size() == pixels) {
    p.drawImage(QPointF(0, 0), picture);  // already the view's size: a plain copy
    return;
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect(), picture);
}

void CameraView::setLiveVisible(bool visible) {
  if (m_liveVisible == visible) return;
  m_liveVisible = visible;
  updateDisplayRequests();
  update();
  if (m_fullScreen) m_fullScreen->update();
}

void CameraView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  emit pressed(this, event->button(), event->globalPosition().toPoint());
}

void CameraView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  emit released(this);
}

void CameraView::setDisplayMonitor(int monitorIndex) { m_monitor = qMax(0, monitorIndex); }

bool CameraView::isFullScreenDisplay() const { return !m_fullScreen.isNull(); }

QWidget* CameraView::fullScreenWindow() const { return m_fullScreen.data(); }

void CameraView::showFullScreenOn(int monitorIndex) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (monitorIndex < 0 || monitorIndex >= screens.size()) monitorIndex = 0;
  m_monitor = monitorIndex;
  if (m_fullScreen) {
    if (m_fullScreen->monitor() == monitorIndex) {
      m_fullScreen->raise();
      return;
    }
    disconnect(m_fullScreen, nullptr, this, nullptr);
    delete m_fullScreen.data();
  }
  followEngine();
  auto* window = new FullScreenDisplay(*this, monitorIndex);  // deletes itself on close
  m_fullScreen = window;
  connect(window, &FullScreenDisplay::closed, this, &CameraView::fullScreenClosed);
  connect(window, &FullScreenDisplay::escapeReleased, this, [this] { emit fullScreenEscape(this); });
  window->setWindowTitle(windowTitle());
  if (!screens.isEmpty()) {
    QScreen* screen = screens[monitorIndex];
    window->setScreen(screen);
    window->setGeometry(screen->geometry());
  }
  window->showFullScreen();
  if (monitorIndex == 0) {
    window->raise();
    window->activateWindow();
  }
}

void CameraView::leaveFullScreen() {
  if (m_fullScreen) m_fullScreen->close();  // emits closed(), then deletes itself
}

void CameraView::fullScreenClosed() {
  m_fullScreen.clear();
  m_fullScreenRequest.clear();
  emit fullScreenLeft();
}

}  // namespace qv
