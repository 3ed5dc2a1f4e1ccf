#include "mainwindow/CameraRemoval.h"

#include <QCoreApplication>
#include <QThread>

#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/RuntimeText.h"
#include "core/CameraStore.h"
#include "program/ProgramCore.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Prompt.h"
#include "mainwindow/CameraSelection.h"
#include "platform/Log.h"

namespace qv {

RemovalResult removeSelectedCamera(ProgramCore& core, CameraSelection& selection, Prompt& prompt,
                                   const RemovalHooks& hooks) {
  // 1.
  CameraRuntime* runtime = selection.forCommand();
  if (!runtime) return RemovalResult::NoSelection;
  TCamera& camera = runtime->camera();
  // 2. No keeps the selection, also one the rule just made.
  if (!prompt.askYesNo(trFilled(QStringLiteral("Remove camera %s?"), {camera.CustomTitle}), false))
    return RemovalResult::Declined;

  RemovalResult result = RemovalResult::Removed;
  try {
    // 3, 4: no time limit; the window keeps working while a handler finishes.
    runtime->disableTimers();
    runtime->ZoomTimer.setEnabled(false);
    while (runtime->timersBusy()) {
      if (hooks.processEvents)
        hooks.processEvents();
      else
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(10);
    }
    // 5.
    const QString title = camera.CustomTitle;
    logLine(qv::tr(QStringLiteral("Camera is removed: ")) + title);
    // 6. The view leaves the grid with the engine; its cell stays empty.
    runtime->GrabberDelete();
    const int index = core.cameras().indexOf(&camera);
    if (index >= 0) core.cameras().removeAt(index);
  } catch (...) {
    reportError(qv::tr(QStringLiteral("Could not remove selected camera")), true);
    result = RemovalResult::Failed;
  }
  // 8.
  selection.select(-1);
  if (hooks.syncGrid) hooks.syncGrid();
  if (CameraStore* store = core.cameraStore()) store->save(core.grid());
  return result;
}

}  // namespace qv
