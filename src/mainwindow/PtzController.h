#pragma once
// Pan, tilt and zoom of the selected camera while a pad button or an arrow key is held: the
// arrows move an ONVIF camera through its engine, "+" and "-" zoom the picture digitally.
// Nothing here waits for the camera: the engine queues its requests. A held key repeats its
// press many times a second; a move equal to one still in effect is not sent again, so the
// engine's queue holds no backlog of moves for the stop to wait behind.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "core/DateTime.h"

namespace qv {

class CameraEngine;
class CameraSelection;
class ProgramCore;
class TCamera;

// The engine calls the pad makes; the program's engine is TAdvancedVideoGrabber, tests record.
class PtzCalls {
public:
  virtual ~PtzCalls() = default;
  virtual void startMove(CameraEngine& engine, const QString& ptzType, bool oppositeDirection,
                         double speedRatio, int durationMs);
  virtual void stopMove(CameraEngine& engine, const QString& ptzType);
  // The digital zoom (1000 = unzoomed); engines without one report 1000 and ignore changes.
  virtual int zoomCoeff(CameraEngine& engine);
  virtual void setZoomCoeff(CameraEngine& engine, int coeff);
};

enum class PtzDirection { Up, Down, Left, Right };

class PtzController : public QObject {
  Q_OBJECT
public:
  static constexpr double kSpeedRatio = 0.5;   // FPTZSpeedRatio
  static constexpr int kMoveDurationMs = 300;  // FPTZMoveDurationMs
  static constexpr int kZoomTickMs = 200;
  static constexpr int kZoomStep = 100;
  static constexpr int kUnzoomed = 1000;
  // An equal move is sent again once half its duration has passed, so the camera keeps
  // turning without a gap while the key is held.
  static constexpr int kMoveResendMs = kMoveDurationMs / 2;

  PtzController(ProgramCore& core, CameraSelection& selection, QObject* parent = nullptr);
  ~PtzController() override;

  // Tests replace the engine calls; the controller keeps the pointer, not the object.
  void setCalls(PtzCalls* calls);

  void arrowPressed(PtzDirection direction);
  void arrowReleased();
  void zoomPressed(bool zoomIn);
  void zoomReleased();

  // One zoom step now, as the 200 ms tick does.
  void zoomTick();
  bool zooming() const { return m_zoomTimer.isActive(); }

private:
  ProgramCore& m_core;
  CameraSelection& m_selection;
  PtzCalls m_defaultCalls;
  PtzCalls* m_calls;
  QTimer m_zoomTimer;
  TCamera* m_zoomCamera = nullptr;  // checked against the camera list on every tick
  bool m_inTick = false;
  // The last move sent and when (program clock); cleared by the stop.
  struct SentMove {
    const TCamera* camera = nullptr;
    PtzDirection direction = PtzDirection::Up;
    TDateTime at;
  };
  SentMove m_lastMove;
};

}  // namespace qv
