#pragma once
// The main window: menus, toolbar with the PTZ pad, the camera grid, the event log below it and
// the tray icon. It is the camera runtime's window side (CameraUi) and hands the commands to
// small parts: the selection rule, PTZ, removal, key filter, placement. The program's rules stay
// in the core; nothing here waits on a camera.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "camera/runtime/CameraUi.h"
#include "core/CamerasFile.h"

class QDockWidget;
class QMenu;
class QToolBar;
class QToolButton;

namespace qv {

class CameraDialogFlow;
class CameraIpRefresh;
class CameraRuntime;
class CameraSelection;
class CameraView;
class EventLogWidget;
class LayoutMenu;
class LogBridge;
class MainKeyFilter;
class MainWindowPrompt;
class ProgramCore;
class Prompt;
class PtzController;
class PtzPad;
class TAdvancedGridPanel;
class TPlayerForm;
class TrayController;
class UpdateController;
class WebAccessService;
class WebRouting;

class TMainForm : public QMainWindow, public CameraUi {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The prompt the core is given: boxes from the box prompt, alarm balloons at the tray.
  Prompt& prompt();
  void setBoxPrompt(Prompt* boxes);

  // Before core.startUp(): the views of the loaded cameras are placed during start-up.
  void attachCore(ProgramCore& core);
  // Before the core goes away without its shutdown ("Exit"): the views and the parts that
  // reach into the core are let go, so nothing touches a freed camera.
  void detachCore();
  // After a successful start-up: caption, translated menus, language menu, window position,
  // the stored grid, the toolbar and log visibility, the tray for a hidden start, user rights.
  void applyStartup(bool startHidden);

  // The quit-at-once flag: "Exit", the tray's "Close" and the language restart set it; the
  // close then asks nothing and the program ends without the shutdown steps.
  bool quitAtOnce() const { return m_quitAtOnce; }

  // --- commands ---
  void RemoveSelected();
  void Reconnect();
  void ConnectOrDisconnect();
  void SwitchSound();
  void setToolbarShown(bool shown);   // "Show Toolbar"
  void setMessagesShown(bool shown);  // "Show Messages"
  void ShowOnlyCameras();
  void ExpandToAllMonitors();
  void FullScreen();                     // the toolbar button: on monitor 0
  void FullScreenOnMonitor(int monitor);  // the drop-down, zero-based
  void EnterReleased();
  void EscapeReleased();
  void MinimizeToTray();
  void OpenFromTray();
  void Exit();
  void ShowAbout();
  void chooseLayout(int cols, int rows);
  void stepLayout();
  // A web page (http, https) opens in the browser; a file opens in the media player only when it
  // is a recording or snapshot of one of the cameras, in its output folder; anything else is
  // ignored.
  void openLogLink(const QString& link);
  // The media player over the cameras' output folders; with a file, that file is selected and
  // played. A missing file is reported and the player stays shut.
  void ShowPlayer(const QString& filename);
  // Null until the player was first opened.
  TPlayerForm* playerForm() const;
  void ChooseFirstCamera();
  // Shows or hides the administrator-only controls and takes `administrator` as the role of
  // this session: a standard user's refused commands do nothing, however they are reached.
  void UpdateControlsAccordingToUserAccount(bool administrator);
  bool isAdminSession() const { return m_isAdminSession; }
  // "Switch User": the login dialog, the role kept for the next start, the controls.
  void SwitchAccount();
  // The General settings dialog, on its first page or on "Web Access".
  void openGeneralSettings(bool webAccessPage);
  // The web server and its routing, asked for at every use (the routing exists once the
  // services have started).
  void setWebParts(std::function<WebAccessService*()> web, std::function<WebRouting*()> routing);
  // The camera context menu: a copy of the "Edit" menu with every item shown.
  std::unique_ptr<QMenu> makeCameraContextMenu() const;

  // --- parts, for the program and its tests ---
  TAdvancedGridPanel& grid() const { return *m_grid; }
  EventLogWidget& eventLog() const { return *m_log; }
  TrayController& tray() const { return *m_tray; }
  CameraSelection& selection() const { return *m_selection; }
  PtzController& ptz() const { return *m_ptz; }
  QMenu* editMenu() const { return m_editMenu; }
  QToolBar* mainToolBar() const { return m_toolBar; }
  QDockWidget* logPanel() const { return m_logDock; }
  LayoutMenu* layoutMenu() const { return m_layoutMenu; }
  // Actions by object name (e.g. "actRemove", "actShowToolbar").
  QAction* action(const char* objectName) const;
  CameraView* viewOf(const TCamera& camera) const;
  bool onlyCamerasShown() const { return m_onlyCameras; }

  // Saves the window position now (every close does it too, "Exit" and restarts included).
  void saveWindowPosition() const;
  // How the language restart starts the new instance (with this one's command line); false
  // when it could not. Tests replace it.
  void setRelauncher(std::function<bool()> relaunch);
  // The address refresh of saved UPnP cameras, started at every showing of the window; null
  // without a core.
  CameraIpRefresh* ipRefresh() const { return m_ipRefresh.get(); }
  // The camera dialog's flows; null without a core.
  CameraDialogFlow* cameraDialog() const { return m_cameraDialog.get(); }
  // The update check with its window.
  UpdateController& updater() const { return *m_update; }
  // Gives the core the grid as shown, so the camera file stores it.
  void syncGridToCore();
  void markCamerasChanged();

  // --- CameraUi ---
  void placeView(TCamera& camera, int column, int row) override;
  void removeView(TCamera& camera) override;
  void setMonitoringButton(const QString& caption, int picture) override;
  void setRecordButton(const QString& caption, int picture) override;
  void setConnectItem(const QString& caption) override;
  void setSoundItem(const QString& caption) override;
  bool mainWindowShowing() const override;
  bool trayIconVisible() const override;
  void restoreMainWindow() override;

signals:
  // The close went through: the program ends now (with the shutdown steps unless quitAtOnce()).
  void closed();

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void buildActions();
  void buildMenus();
  void buildToolBar();
  void translateTexts();
  void buildLanguageMenu();
  void updateMonitorMenu();
  QAction* makeAction(const char* name, const std::function<void()>& handler);
  bool commandAllowed(const QAction* action) const;
  void gridSelectionChanged();
  void onViewDragStarted(CameraView* view);
  void onViewContextMenu(CameraView* view, QPoint globalPos);
  void connectView(CameraView* view);
  void fullScreenOn(CameraView* view, int monitor);
  void storeSettings();
  void firstShow();
  void importCameras();
  void exportCameras();
  void openWebAccess();
  void openUrl(const QString& url);
  void restoreFrame();
  void escapeOnDisplay(CameraView* view);
  void restartForLanguage();
  void refreshCameraAddresses();
  QList<CameraView*> viewsInListOrder() const;
  bool busy() const;

  ProgramCore* m_core = nullptr;
  std::unique_ptr<TrayController> m_tray;
  std::unique_ptr<MainWindowPrompt> m_prompt;
  std::unique_ptr<UpdateController> m_update;  // after m_prompt, which it uses
  std::unique_ptr<CameraSelection> m_selection;
  std::unique_ptr<PtzController> m_ptz;
  std::unique_ptr<MainKeyFilter> m_keys;
  std::unique_ptr<LogBridge> m_logBridge;
  std::unique_ptr<CameraIpRefresh> m_ipRefresh;
  std::unique_ptr<CameraDialogFlow> m_cameraDialog;
  std::function<bool()> m_relaunch;
  std::function<WebAccessService*()> m_webService;
  std::function<WebRouting*()> m_webRouting;

  TAdvancedGridPanel* m_grid = nullptr;
  QPointer<TPlayerForm> m_playerForm;
  EventLogWidget* m_log = nullptr;
  QDockWidget* m_logDock = nullptr;
  QToolBar* m_toolBar = nullptr;
  LayoutMenu* m_layoutMenu = nullptr;
  QMenu* m_fileMenu = nullptr;
  QMenu* m_editMenu = nullptr;
  QMenu* m_viewMenu = nullptr;
  QMenu* m_helpMenu = nullptr;
  QMenu* m_languageMenu = nullptr;
  QMenu* m_monitoringMenu = nullptr;
  QMenu* m_startSelectedMenu = nullptr;
  QMenu* m_startAllMenu = nullptr;
  QMenu* m_monitorsMenu = nullptr;
  PtzPad* m_standardPad = nullptr;
  PtzPad* m_compactPad = nullptr;
  QAction* m_standardPadAction = nullptr;
  QAction* m_compactPadAction = nullptr;
  QList<QAction*> m_monitorActions;
  QList<QAction*> m_startSelectedActions;
  QList<QAction*> m_startAllActions;

  CameraGridLayout m_appliedCoreGrid;
  bool m_quitAtOnce = false;
  bool m_isAdminSession = true;
  bool m_firstShowDone = false;
  bool m_onlyCameras = false;
  bool m_changingFrame = false;
  bool m_removing = false;
  bool m_startHidden = false;
};

}  // namespace qv
