#include "mainwindow/PtzController.h"

#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "core/Clock.h"
#include "program/ProgramCore.h"
#include "mainwindow/CameraSelection.h"

namespace qv {

namespace {
TVideoGrabber* grabberOf(CameraEngine& engine) {
  auto* advanced = qobject_cast<TAdvancedVideoGrabber*>(&engine);
  return advanced ? &advanced->videoGrabber() : nullptr;
}
}  // namespace

void PtzCalls::startMove(CameraEngine& engine, const QString& ptzType, bool oppositeDirection,
                         double speedRatio, int durationMs) {
  if (TVideoGrabber* g = grabberOf(engine))
    g->ONVIFPTZStartMove(ptzType, oppositeDirection, speedRatio, durationMs);
}

void PtzCalls::stopMove(CameraEngine& engine, const QString& ptzType) {
  if (TVideoGrabber* g = grabberOf(engine)) g->ONVIFPTZStopMove(ptzType);
}

int PtzCalls::zoomCoeff(CameraEngine& engine) {
  TVideoGrabber* g = grabberOf(engine);
  return g ? g->ZoomCoeff() : PtzController::kUnzoomed;
}

void PtzCalls::setZoomCoeff(CameraEngine& engine, int coeff) {
  if (TVideoGrabber* g = grabberOf(engine)) g->setZoomCoeff(coeff);
}

PtzController::PtzController(ProgramCore& core, CameraSelection& selection, QObject* parent)
    : QObject(parent), m_core(core), m_selection(selection), m_calls(&m_defaultCalls) {
  m_zoomTimer.setInterval(kZoomTickMs);
  connect(&m_zoomTimer, &QTimer::timeout, this, &PtzController::zoomTick);
}

PtzController::~PtzController() = default;

void PtzController::setCalls(PtzCalls* calls) { m_calls = calls ? calls : &m_defaultCalls; }

void PtzController::arrowPressed(PtzDirection direction) {
  CameraRuntime* runtime = m_selection.forCommand();
  if (!runtime) return;
  TCamera& camera = runtime->camera();
  camera.PTZCommandIsSendingNow = true;
  CameraEngine* engine = runtime->Grabber();
  if (!engine) return;
  const TDateTime now = m_core.context().clock->now();
  if (m_lastMove.camera == &camera && m_lastMove.direction == direction) {
    const auto sent = m_lastMove.at.toMsecs();
    const auto current = now.toMsecs();
    // A clock that went back counts as "long ago": better one move too many than none.
    if (sent && current && *current >= *sent && *current - *sent < kMoveResendMs) return;
  }
  m_lastMove = {&camera, direction, now};
  const bool tilt = direction == PtzDirection::Up || direction == PtzDirection::Down;
  const bool opposite = direction == PtzDirection::Up || direction == PtzDirection::Right;
  m_calls->startMove(*engine, tilt ? QStringLiteral("Tilt") : QStringLiteral("Pan"), opposite,
                     kSpeedRatio, kMoveDurationMs);
}

void PtzController::arrowReleased() {
  m_lastMove = {};
  CameraRuntime* runtime = m_selection.selected();
  if (!runtime) return;
  if (CameraEngine* engine = runtime->Grabber()) {
    for (const char* axis : {"Tilt", "Pan", "Zoom"})
      m_calls->stopMove(*engine, QString::fromLatin1(axis));
  }
  runtime->camera().PTZCommandIsSendingNow = false;
  runtime->camera().PossibleFalseAlertDateTime = m_core.context().clock->now();
}

void PtzController::zoomPressed(bool zoomIn) {
  CameraRuntime* runtime = m_selection.forCommand();
  if (!runtime) return;
  TCamera& camera = runtime->camera();
  camera.PTZCommandIsSendingNow = true;
  camera.ZoomDirectionIsIN = zoomIn;
  runtime->ZoomTimer.setEnabled(true);
  m_zoomCamera = &camera;
  m_zoomTimer.start();
}

void PtzController::zoomReleased() {
  m_zoomTimer.stop();
  m_zoomCamera = nullptr;
  CameraRuntime* runtime = m_selection.selected();
  if (!runtime) return;
  runtime->camera().PTZCommandIsSendingNow = false;
  runtime->ZoomTimer.setEnabled(false);
}

void PtzController::zoomTick() {
  if (m_inTick || m_core.state().IsClosing) return;
  // The camera may have been removed while the button was held.
  if (!m_zoomCamera || m_core.cameras().indexOf(m_zoomCamera) < 0) {
    m_zoomTimer.stop();
    m_zoomCamera = nullptr;
    return;
  }
  CameraRuntime* runtime = CameraRuntime::of(*m_zoomCamera);
  CameraEngine* engine = runtime ? runtime->Grabber() : nullptr;
  if (!engine) return;
  m_inTick = true;
  try {
    const int coeff = m_calls->zoomCoeff(*engine);
    if (m_zoomCamera->ZoomDirectionIsIN)
      m_calls->setZoomCoeff(*engine, coeff + kZoomStep);
    else if (coeff - kZoomStep > kUnzoomed - 1)
      m_calls->setZoomCoeff(*engine, coeff - kZoomStep);
  } catch (...) {
    // An engine error in one tick is ignored; the next tick tries again.
  }
  m_inTick = false;
}

}  // namespace qv
