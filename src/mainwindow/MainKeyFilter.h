#pragma once
// The main window sees the arrow keys, ENTER and ESC before the focused control: an
// application-wide event filter takes them when they are meant for the main window.
#include <QObject>
#include <QSet>
#include <functional>

#include "mainwindow/PtzController.h"

class QWidget;

namespace qv {

class MainKeyFilter : public QObject {
  Q_OBJECT
public:
  struct Handlers {
    std::function<void(PtzDirection)> arrowDown;  // repeats with the keyboard's auto-repeat
    std::function<void()> arrowUp;
    // Only for a release whose press reached the main window too: the press that answers a
    // message box or closes a menu must not act again when its release lands here.
    std::function<void()> enterUp;
    std::function<void()> escapeUp;
  };

  // Installs itself on the application; removed with the object.
  MainKeyFilter(QWidget& window, Handlers handlers, QObject* parent = nullptr);
  ~MainKeyFilter() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget& m_window;
  Handlers m_handlers;
  QSet<int> m_pressedHere;  // ENTER and ESC keys whose last press went to the main window
};

}  // namespace qv
