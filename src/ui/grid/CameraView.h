#pragma once
// One camera's live view in the grid: paints the engine's display picture (zoom and
// display-only overlays included) scaled to the view, black without a picture. Repaints follow
// the engine's coalesced frame signal, at most one pending update at a time. It can also show
// the same picture full screen in a separate top-level window on a chosen monitor.
// While shown, the view asks the engine for pictures at its size in device pixels (scaled once
// per frame on the engine's frame thread) and only copies them to the screen.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "engine/TVideoGrabber.h"

namespace qv {

class CameraEngine;
class TCamera;
class FullScreenDisplay;

class CameraView : public QWidget {
  Q_OBJECT
public:
  explicit CameraView(TCamera& camera, QWidget* parent = nullptr);
  ~CameraView() override;

  TCamera& camera() const { return m_camera; }

  // The engine whose picture is shown: the one set here, else the camera runtime's current
  // engine (looked up at every paint, as the runtime may replace or delete it).
  void setEngine(CameraEngine* engine);
  CameraEngine* engine() const;

  // The picture for `size`: the engine's display picture, or null without engine or frame.
  QImage displayPicture(const QSize& size) const;

  // Hidden while the view is being dragged.
  void setLiveVisible(bool visible);
  bool liveVisible() const { return m_liveVisible; }

  // Full screen on QGuiApplication::screens()[monitorIndex] (monitor 0 when that one is
  // missing). On monitor 0 the window takes the keyboard and closes itself on ESC; on other
  // monitors it leaves the keyboard to the main window (whose ESC calls leaveFullScreen()).
  void showFullScreenOn(int monitorIndex);
  bool isFullScreenDisplay() const;
  int displayMonitor() const { return m_monitor; }
  void setDisplayMonitor(int monitorIndex);
  void leaveFullScreen();
  QWidget* fullScreenWindow() const;

signals:
  void pressed(qv::CameraView* view, Qt::MouseButton button, QPoint globalPos);
  void released(qv::CameraView* view);
  void fullScreenLeft();
  // ESC released in the full-screen window, before a window on monitor 0 closes itself (on
  // other monitors the main window decides).
  void fullScreenEscape(qv::CameraView* view);

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  friend class FullScreenDisplay;
  void followEngine();
  void onFrame();
  void fullScreenClosed();
  TVideoGrabber* videoGrabber() const;
  void updateDisplayRequests();

  TCamera& m_camera;
  QPointer<CameraEngine> m_explicitEngine;
  QPointer<CameraEngine> m_connectedEngine;
  QPointer<FullScreenDisplay> m_fullScreen;
  bool m_liveVisible = true;
  bool m_updatePending = false;
  int m_monitor = 0;
  DisplaySizeRequest m_request;            // this view's size
  DisplaySizeRequest m_fullScreenRequest;  // the full-screen window's
};

}  // namespace qv
