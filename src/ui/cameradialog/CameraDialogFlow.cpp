#include "ui/cameradialog/CameraDialogFlow.h"

#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/RuntimeText.h"
#include "core/CameraList.h"
#include "core/CameraStore.h"
#include "core/SettingsStore.h"
#include "core/startup/Branding.h"
#include "core/startup/Translation.h"
#include "mainwindow/CameraSelection.h"
#include "platform/Log.h"
#include "platform/UserRegistry.h"
#include "program/ProgramCore.h"

namespace qv {

CameraDialogFlow::CameraDialogFlow(ProgramCore& core, CameraSelection& selection, Prompt& prompt,
                                   QWidget* window)
    : m_core(core), m_selection(selection), m_prompt(prompt), m_window(window) {
  m_run = [](TDevForm& dialog) { return dialog.exec(); };
  m_isAdministrator = [] { return UserRegistry(branding().applicationTitle).isAdministrator(); };
}

bool CameraDialogFlow::openFirstStartWizard() {
  if (!m_core.cameras().isEmpty() || m_showing || !m_isAdministrator()) return false;
  return addCamera();
}

CameraDialogFlow::~CameraDialogFlow() = default;

TDevForm& CameraDialogFlow::form() {
  if (!m_dialog) {
    DevFormContext c;
    c.prompt = &m_prompt;
    c.cameras = &m_core.cameras();
    c.makeEngine = m_core.context().makeEngine;
    c.appTitle = branding().applicationTitle;
    c.programFolder = m_core.context().programFolder;
    c.helpAddress = branding().manualUrl();
    c.sends = m_sends;
    c.searchOptions = m_searchOptions;
    if (m_adjust) m_adjust(c);
    m_dialog = std::make_unique<TDevForm>(std::move(c), m_window);
  }
  return *m_dialog;
}

int CameraDialogFlow::run() {
  m_showing = true;
  const int result = m_run(*m_dialog);
  m_showing = false;
  return result;
}

bool CameraDialogFlow::addCamera() {
  if (m_showing || !m_core.settingsStore()) return false;
  TDevForm& dialog = form();
  // 1.
  dialog.ClearCameraControls(m_core.settingsStore()->defaultRecordingsFolder());
  dialog.setEditedCamera(nullptr);
  dialog.setWindowTitle(qv::tr(QStringLiteral("Add Camera")));
  dialog.setPage1Title(QStringLiteral("This wizard will help you setup your camera with %s"));
  // 2.
  if (run() != 1) return false;
  // 3: the camera joins the list only once it is whole.
  auto camera = std::make_unique<TCamera>();
  if (!dialog.ControlsToCamera(*camera)) return false;
  TCamera& added = m_core.cameras().append(std::move(camera));
  CameraRuntime* runtime = GrabberCreate(added, m_core.context(), -1, -1);
  if (runtime && runtime->GrabberConnect()) runtime->GrabberPlay();
  // 4.
  logLine(trFilled(QStringLiteral("Added new camera %s"), {added.CustomTitle}));
  if (m_core.cameraStore()) m_core.cameraStore()->save(m_core.grid());
  m_core.UpdateTitleOverlayOnCameras();
  return true;
}

bool CameraDialogFlow::editSelected() {
  if (m_showing) return false;
  // 1.
  CameraRuntime* runtime = m_selection.forCommand();
  if (!runtime) return false;
  TCamera& camera = runtime->camera();
  // 2: timers, schedules and remote commands leave the camera alone meanwhile.
  m_core.state().CameraIsEditing = true;
  runtime->setEditing(true);
  if (CameraEngine* engine = runtime->Grabber()) engine->Stop();
  // 3.
  TDevForm& dialog = form();
  dialog.ClearCameraControls(m_core.settingsStore() ? m_core.settingsStore()->defaultRecordingsFolder()
                                                    : QString());
  dialog.CameraToControls(camera);
  dialog.setEditedCamera(&camera);
  dialog.setWindowTitle(qv::tr(QStringLiteral("Edit Camera Settings")));
  dialog.showPage(TDevForm::PageEditor);
  // 4.
  bool taken = false;
  if (run() == 1 && dialog.ControlsToCamera(camera)) {
    taken = true;
    logLine(trFilled(QStringLiteral("Configured camera %s"), {camera.CustomTitle}));
  }
  dialog.setEditedCamera(nullptr);
  // 5: with the new settings or, after "Cancel", the old ones.
  if (CameraEngine* engine = runtime->Grabber()) engine->Stop();
  runtime->GrabberUpdateSettings();
  runtime->Snapshot_Timer.setEnabled(false);
  runtime->Video_Timer.setEnabled(false);
  runtime->TimerReconnect.setEnabled(false);
  if (runtime->GrabberConnect()) runtime->GrabberPlay();
  if (m_core.cameraStore()) m_core.cameraStore()->save(m_core.grid());
  if (taken) m_core.UpdateTitleOverlayOnCameras();
  runtime->setEditing(false);
  m_core.state().CameraIsEditing = false;
  return taken;
}

}  // namespace qv
