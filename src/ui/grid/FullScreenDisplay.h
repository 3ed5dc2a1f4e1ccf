#pragma once
// The top-level window that shows a camera view's picture full screen on one monitor.
#include <QWidget>

namespace qv {

class CameraView;

class FullScreenDisplay : public QWidget {
  Q_OBJECT
public:
  FullScreenDisplay(CameraView& view, int monitorIndex);

  int monitor() const { return m_monitor; }

signals:
  // ESC released after it was pressed here; on monitor 0 the window then closes itself.
  void escapeReleased();
  void closed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  CameraView& m_view;
  int m_monitor;
  // Only a release whose press came here counts: a press that closed a message box must not
  // end full screen when its release lands on this window.
  bool m_escapePressed = false;
};

}  // namespace qv
