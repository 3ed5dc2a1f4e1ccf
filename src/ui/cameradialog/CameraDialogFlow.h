#pragma once
// Opening the camera dialog from the main window: adding a camera (the wizard from its first
// page) and editing the selected one (the editor page), with what follows each: the new
// camera brought up in the grid, the edited one restarted, the camera file saved.
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "ui/cameradialog/TDevForm.h"

class QWidget;

namespace qv {

class BackgroundSends;
class CameraSelection;
class ProgramCore;
class Prompt;

class CameraDialogFlow {
public:
  // The grid follows a new camera by itself (its layout signal reaches the core).
  CameraDialogFlow(ProgramCore& core, CameraSelection& selection, Prompt& prompt, QWidget* window);
  ~CameraDialogFlow();

  void setSends(BackgroundSends* sends) { m_sends = sends; }
  // Where the dialog's device search sends its probes (the default: the local network).
  void setSearchOptions(std::function<void(OnvifSearchOptions&, SsdpSearchOptions&)> options) {
    m_searchOptions = std::move(options);
  }
  // How the dialog is shown; the default runs it modally. Tests drive it instead.
  void setRunner(std::function<int(TDevForm&)> run) { m_run = std::move(run); }
  // The dialog's other parts, for tests: the catalogue file and the capture device folder.
  void setDialogContext(std::function<void(DevFormContext&)> adjust) { m_adjust = std::move(adjust); }

  // "Add Camera": true when a camera was added.
  bool addCamera();
  // "Edit Camera Settings" for the selected camera: true when the changes were taken.
  bool editSelected();
  // The first showing of the main window: the wizard when there is no camera, the dialog is not
  // showing and the user is the administrator.
  bool openFirstStartWizard();
  // Who counts as the administrator (default: the last user, as stored).
  void setAdministratorCheck(std::function<bool()> check) { m_isAdministrator = std::move(check); }
  bool isShowing() const { return m_showing; }
  // Made at the first opening and kept; null before.
  TDevForm* dialog() const { return m_dialog.get(); }

private:
  TDevForm& form();
  int run();

  ProgramCore& m_core;
  CameraSelection& m_selection;
  Prompt& m_prompt;
  QPointer<QWidget> m_window;
  std::function<bool()> m_isAdministrator;
  BackgroundSends* m_sends = nullptr;
  std::function<void(OnvifSearchOptions&, SsdpSearchOptions&)> m_searchOptions;
  std::function<int(TDevForm&)> m_run;
  std::function<void(DevFormContext&)> m_adjust;
  std::unique_ptr<TDevForm> m_dialog;
  bool m_showing = false;
};

}  // namespace qv
