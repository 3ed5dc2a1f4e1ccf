#include "mainwindow/WindowPlacement.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/UserRegistry.h"

namespace qv {

namespace {
constexpr int kMinimumSide = 100;

// A stored position from another monitor arrangement must not leave the window out of reach.
QRect keptOnScreen(QRect bounds) {
  QRect available;
  for (QScreen* screen : QGuiApplication::screens()) available |= screen->availableGeometry();
  if (available.isEmpty()) return bounds;
  bounds.setWidth(qBound(kMinimumSide, bounds.width(), qMax(kMinimumSide, available.width())));
  bounds.setHeight(qBound(kMinimumSide, bounds.height(), qMax(kMinimumSide, available.height())));
  if (!available.intersects(bounds)) bounds.moveTopLeft(available.topLeft());
  return bounds;
}
}  // namespace

bool restoreWindowPlacement(QWidget& window, const QString& applicationTitle) {
  const UserRegistry registry(applicationTitle);
  WindowPosition pos;
  if (!registry.readWindowPosition(pos)) {
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return false;
  }
  window.setGeometry(keptOnScreen(QRect(pos.left, pos.top, pos.width, pos.height)));
  if (pos.maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
  return true;
}

bool saveWindowPlacement(const QWidget& window, const QString& applicationTitle) {
  UserRegistry registry(applicationTitle);
  if (!QFileInfo::exists(registry.filePath())) return false;
  const bool maximized = window.isMaximized();
  QRect bounds = maximized ? window.normalGeometry() : window.geometry();
  // A window maximized before it was ever shown has no normal bounds yet.
  if (!bounds.isValid()) bounds = window.geometry();
  WindowPosition pos;
  pos.left = bounds.left();
  pos.top = bounds.top();
  pos.width = bounds.width();
  pos.height = bounds.height();
  pos.maximized = maximized;
  return registry.writeWindowPosition(pos);
}

}  // namespace qv
