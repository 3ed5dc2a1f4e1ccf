#include "mainwindow/CameraSelection.h"

#include "camera/runtime/CameraRuntime.h"
#include "program/ProgramCore.h"
#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"

namespace qv {

CameraSelection::CameraSelection(ProgramCore& core, Prompt& prompt, std::function<void()> changed)
    : m_core(core), m_prompt(&prompt), m_changed(std::move(changed)) {}

int CameraSelection::index() const { return m_core.state().SelCamIndex; }

void CameraSelection::select(int index) {
  CameraList& list = m_core.cameras();
  m_core.state().SelCamIndex = list.isValidIndex(index) ? index : -1;
  if (m_changed) m_changed();
  if (CameraRuntime* runtime = selected()) runtime->UpdateDetectionButtonAndPostMessage(false);
}

CameraRuntime* CameraSelection::selected() const {
  CameraList& list = m_core.cameras();
  const int i = m_core.state().SelCamIndex;
  return list.isValidIndex(i) ? CameraRuntime::of(list.at(i)) : nullptr;
}

void CameraSelection::warnNoSelection() {
  m_prompt->warn(qv::tr(QStringLiteral("Please select camera.")));
}

CameraRuntime* CameraSelection::forCommand() {
  if (CameraRuntime* runtime = selected()) return runtime;
  if (m_core.cameras().count() == 1) {
    ChooseFirstCamera();
    return selected();
  }
  m_core.state().SelCamIndex = -1;
  warnNoSelection();
  return nullptr;
}

CameraRuntime* CameraSelection::selectedOrWarn() {
  if (CameraRuntime* runtime = selected()) return runtime;
  warnNoSelection();
  return nullptr;
}

}  // namespace qv
