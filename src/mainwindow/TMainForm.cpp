#include "mainwindow/TMainForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "camera/RecordingFileName.h"
#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/MonitoringCommands.h"
#include "camera/runtime/RuntimeText.h"
#include "core/CameraStore.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "program/ProgramCore.h"
#include "core/startup/Branding.h"
#include "core/startup/BrandingPictures.h"
#include "core/startup/LanguageMenu.h"
#include "core/startup/Translation.h"
#include "mainwindow/AboutBox.h"
#include "mainwindow/CameraRemoval.h"
#include "mainwindow/CameraSelection.h"
#include "mainwindow/LogBridge.h"
#include "mainwindow/MainKeyFilter.h"
#include "mainwindow/MainWindowPrompt.h"
#include "mainwindow/MenuCopy.h"
#include "mainwindow/PtzPad.h"
#include "mainwindow/WindowPlacement.h"
#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/Relaunch.h"
#include "platform/UserRegistry.h"
#include "setup/discovery/CameraIpRefresh.h"
#include "ui/cameradialog/CameraDialogFlow.h"
#include "ui/eventlog/EventLogWidget.h"
#include "ui/grid/CameraView.h"
#include "ui/grid/LayoutMenu.h"
#include "ui/grid/TAdvancedGridPanel.h"
#include "ui/icons/AppIcons.h"
#include "ui/player/TPlayerForm.h"
#include "ui/tray/TrayController.h"
#include "ui/update/UpdateController.h"

namespace qv {

namespace {

// Delays of the "Start with ..." items, in seconds, and their captions.
struct DelayItem {
  int seconds;
  const char* caption;
};
constexpr DelayItem kDelayItems[] = {
    {MonitoringCommands::RightNow, "Right Now"},
    {30, "After 30-second delay"},
    {60, "After 1-minute delay"},
    {300, "After 5-minute delay"},
    {600, "After 10-minute delay"},
    {1800, "After 30-minute delay"},
};
constexpr int kMonitorItems = 8;

QString hint(const char* english, const char* suffix = "") {
  return QStringLiteral("  ") + qv::tr(QString::fromLatin1(english)) + QString::fromLatin1(suffix);
}

// A branded toolbar.bmp replaces the first 13 pictures of the toolbar's list.
QVector<QImage>& brandedPictures() {
  static QVector<QImage> pictures;
  return pictures;
}

QIcon pictureFor(ToolbarIcon which) {
  const int index = int(which);
  const QVector<QImage>& branded = brandedPictures();
  if (index < branded.size() && !branded[index].isNull())
    return QIcon(QPixmap::fromImage(branded[index]));
  return toolbarIcon(which);
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(branding().applicationTitle.isEmpty() ? QStringLiteral("Quorvex")
                                                       : branding().applicationTitle);
  setWindowIcon(appIcon());
  m_tray = std::make_unique<TrayController>(windowTitle());
  if (m_tray->trayIcon()) m_tray->trayIcon()->setIcon(appIcon());
  m_prompt = std::make_unique<MainWindowPrompt>(*m_tray, [this] { return !isVisible(); });
  connect(m_tray.get(), &TrayController::openRequested, this, &TMainForm::OpenFromTray);
  connect(m_tray.get(), &TrayController::closeRequested, this, &TMainForm::Exit);
  // After a downloaded update the program ends with its normal shutdown, without the tray question.
  m_update = std::make_unique<UpdateController>(*m_prompt, this, [this] {
    hide();
    close();
  });

  // The grid fills the window; it starts as "1 x 1" until the camera file gives its own.
  m_grid = new TAdvancedGridPanel(this);
  m_grid->setObjectName(QStringLiteral("grid"));
  m_grid->RealignGrid(1, 1);
  setCentralWidget(m_grid);
  connect(m_grid, &TAdvancedGridPanel::viewDragStarted, this, &TMainForm::onViewDragStarted);
  connect(m_grid, &TAdvancedGridPanel::viewContextMenuRequested, this,
          &TMainForm::onViewContextMenu);
  // A move or a split drag is the user's change: the camera file is written at shutdown even
  // when the file it came from could not be read whole.
  connect(m_grid, &TAdvancedGridPanel::viewMoved, this, [this](CameraView*) {
    syncGridToCore();
    markCamerasChanged();
  });
  connect(m_grid, &TAdvancedGridPanel::splitDragFinished, this, [this] {
    syncGridToCore();
    markCamerasChanged();
  });
  connect(m_grid, &TAdvancedGridPanel::layoutChanged, this, [this] {
    if (m_layoutMenu) m_layoutMenu->checkItemFor(m_grid->columnCount(), m_grid->rowCount());
    syncGridToCore();
  });

  // The event log, docked at the bottom; the dock's edge is the splitter.
  m_log = new EventLogWidget(this);
  m_logDock = new QDockWidget(this);
  m_logDock->setObjectName(QStringLiteral("logPanel"));
  m_logDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
  m_logDock->setTitleBarWidget(new QWidget(m_logDock));
  m_logDock->setAllowedAreas(Qt::BottomDockWidgetArea);
  m_logDock->setWidget(m_log);
  addDockWidget(Qt::BottomDockWidgetArea, m_logDock);
  resizeDocks({m_logDock}, {140}, Qt::Vertical);
  connect(m_log, &EventLogWidget::linkActivated, this, &TMainForm::openLogLink);
  // The new instance gets this one's whole command line: camera file, -hide, --headless...
  m_relaunch = [] { return startNewInstance(originalArguments()); };

  buildActions();
  buildMenus();
  buildToolBar();
  translateTexts();
}

TMainForm::~TMainForm() {
  // The log sink must not outlive the table it feeds.
  m_logBridge.reset();
  m_keys.reset();
  m_ipRefresh.reset();
}

void TMainForm::setRelauncher(std::function<bool()> relaunch) { m_relaunch = std::move(relaunch); }

Prompt& TMainForm::prompt() { return *m_prompt; }

void TMainForm::setBoxPrompt(Prompt* boxes) {
  m_prompt->setBoxPrompt(boxes);
  if (m_selection) m_selection->setPrompt(*m_prompt);
}

void TMainForm::attachCore(ProgramCore& core) {
  m_core = &core;
  // Automatic growth counts the cameras in the list: a new one is there before its view.
  m_grid->setCameraCounter([this] { return m_core ? m_core->cameras().count() : 0; });
  m_selection = std::make_unique<CameraSelection>(core, *m_prompt, [this] { gridSelectionChanged(); });
  m_ptz = std::make_unique<PtzController>(core, *m_selection);
  m_standardPad = new PtzPad(PtzPad::Style::Standard, *m_ptz, m_toolBar);
  m_compactPad = new PtzPad(PtzPad::Style::Compact, *m_ptz, m_toolBar);
  m_standardPad->setObjectName(QStringLiteral("ptzPad"));
  m_compactPad->setObjectName(QStringLiteral("ptzPadCompact"));
  m_standardPadAction = m_toolBar->insertWidget(action("tbReconnect"), m_standardPad);
  m_compactPadAction = m_toolBar->insertWidget(action("tbAddCamera"), m_compactPad);
  m_compactPadAction->setVisible(false);
  m_keys = std::make_unique<MainKeyFilter>(
      *this, MainKeyFilter::Handlers{
                 [this](PtzDirection d) {
                   if (!busy() && m_ptz) m_ptz->arrowPressed(d);
                 },
                 [this] {
                   if (m_ptz) m_ptz->arrowReleased();
                 },
                 [this] { EnterReleased(); },
                 [this] { EscapeReleased(); },
             });
  m_logBridge = std::make_unique<LogBridge>(*m_log);
  m_cameraDialog = std::make_unique<CameraDialogFlow>(core, *m_selection, *m_prompt, this);
  // A camera whose engine runs keeps its address; one that could not connect takes the address
  // its device now answers from, at its next connection.
  m_ipRefresh = std::make_unique<CameraIpRefresh>(core.cameras(), [](const TCamera& camera) {
    const CameraRuntime* runtime = CameraRuntime::of(camera);
    const CameraEngine* engine = runtime ? runtime->Grabber() : nullptr;
    if (!engine) return true;
    const CameraEngine::State state = engine->CurrentState();
    return state == CameraEngine::State::Down || state == CameraEngine::State::Connecting;
  });
  // The search answers on this thread and writes into the core's camera list: it ends with it.
  connect(&core, &QObject::destroyed, this, [this] { m_ipRefresh.reset(); });
}

void TMainForm::detachCore() {
  m_keys.reset();
  m_cameraDialog.reset();
  m_ipRefresh.reset();
  for (CameraView* view : m_grid->views()) {
    if (view->isFullScreenDisplay()) view->leaveFullScreen();
    m_grid->removeView(view);
    delete view;
  }
  m_ptz.reset();
  m_selection.reset();
  delete m_playerForm;  // it lists the cameras of this core
  m_core = nullptr;
}

void TMainForm::applyStartup(bool startHidden) {
  m_startHidden = startHidden;
  const Branding& b = branding();
  // 3: branding pictures beside the program, only with a branding file.
  if (b.fromBrandingFile) {
    const BrandingPictures pictures =
        loadBrandingPictures(findDataFile(QStringLiteral("icon.ico")),
                             findDataFile(QStringLiteral("toolbar.bmp")));
    if (!pictures.iconImages.isEmpty()) {
      QIcon icon;
      for (const QImage& image : pictures.iconImages) icon.addPixmap(QPixmap::fromImage(image));
      setWindowIcon(icon);
      if (m_tray->trayIcon()) m_tray->trayIcon()->setIcon(icon);
    }
    brandedPictures() = pictures.toolbarPictures;
    if (pictures.toolbarFileFound) {
      m_standardPadAction->setVisible(false);
      m_compactPadAction->setVisible(true);
    }
  }
  if (m_tray->trayIcon()) m_tray->trayIcon()->setToolTip(b.applicationTitle);
  // 13.
  setWindowTitle(b.applicationTitle);
  translateTexts();
  buildLanguageMenu();
  // 14.
  restoreWindowPlacement(*this, b.applicationTitle);
  // 16, 18, 19: the stored grid (views already placed keep their cells) and its check mark.
  if (m_core && m_core->grid() != m_appliedCoreGrid && m_core->grid().columns > 0) {
    m_grid->applyLayout(m_core->grid());
    m_appliedCoreGrid = m_core->grid();
  }
  m_layoutMenu->checkItemFor(m_grid->columnCount(), m_grid->rowCount());
  syncGridToCore();
  // 21.
  if (startHidden) m_tray->show();
  // 23.
  if (m_core) {
    setToolbarShown(m_core->settings().ToolbarVisible);
    setMessagesShown(m_core->settings().LogVisible);
  }
  UpdateControlsAccordingToUserAccount(UserRegistry(b.applicationTitle).isAdministrator());
}

// ---------------------------------------------------------------- actions and menus

QAction* TMainForm::makeAction(const char* name, const std::function<void()>& handler) {
  auto* a = new QAction(this);
  a->setObjectName(QString::fromLatin1(name));
  connect(a, &QAction::triggered, this, [this, a, handler] {
    if (!busy() && commandAllowed(a)) handler();
  });
  return a;
}

QAction* TMainForm::action(const char* objectName) const {
  return findChild<QAction*>(QString::fromLatin1(objectName));
}

void TMainForm::buildActions() {
  // File
  makeAction("actNewCamera", [this] { m_cameraDialog->addCamera(); });
  makeAction("actImport", [this] { importCameras(); });
  makeAction("actExport", [this] { exportCameras(); });
  makeAction("actSwitchUser", [this] { SwitchAccount(); });
  QAction* exitAction = makeAction("actExit", [this] { Exit(); });
  exitAction->setIcon(pictureFor(ToolbarIcon::Exit));
  // Edit
  makeAction("actRemove", [this] { RemoveSelected(); });
  makeAction("actEdit", [this] { m_cameraDialog->editSelected(); });
  makeAction("actRefresh", [this] { Reconnect(); });
  makeAction("actConnect", [this] { ConnectOrDisconnect(); });
  makeAction("actSound", [this] { SwitchSound(); });
  auto startSelected = [this] {
    if (m_core && m_selection->forCommand())
      m_core->commands().startMonitoringSelected(MonitoringCommands::RightNow);
  };
  auto startAll = [this] {
    if (m_core) m_core->commands().startMonitoringAll(MonitoringCommands::RightNow);
  };
  auto stopAll = [this] {
    if (m_core) m_core->commands().stopMonitoringAll();
  };
  // The three hidden Edit items: shown only in the camera context menu. Hidden actions have no
  // working shortcut in Qt, so the window carries the shortcuts itself.
  QAction* monSel = makeAction("actStartMonitoringSelected", startSelected);
  monSel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  QAction* monAll = makeAction("actStartMonitoringAll", startAll);
  monAll->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
  QAction* monStop = makeAction("actStopMonitoring", stopAll);
  monStop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  for (auto [name, keys, handler] :
       {std::tuple{"scStartMonitoringSelected", QKeySequence(Qt::CTRL | Qt::Key_M),
                   std::function<void()>(startSelected)},
        std::tuple{"scStartMonitoringAll", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M),
                   std::function<void()>(startAll)},
        std::tuple{"scStopMonitoring", QKeySequence(Qt::CTRL | Qt::Key_S),
                   std::function<void()>(stopAll)}}) {
    QAction* shortcut = makeAction(name, handler);
    shortcut->setShortcut(keys);
    shortcut->setShortcutContext(Qt::WindowShortcut);
    addAction(shortcut);
  }
  // View
  QAction* showToolbar = makeAction("actShowToolbar", [this] {
    setToolbarShown(action("actShowToolbar")->isChecked());
    storeSettings();
  });
  showToolbar->setCheckable(true);
  showToolbar->setChecked(true);
  QAction* showMessages = makeAction("actShowMessages", [this] {
    setMessagesShown(action("actShowMessages")->isChecked());
    storeSettings();
  });
  showMessages->setCheckable(true);
  showMessages->setChecked(true);
  makeAction("actShowOnlyCameras", [this] { ShowOnlyCameras(); });
  makeAction("actExpandToAllMonitors", [this] { ExpandToAllMonitors(); });
  QAction* toTray = makeAction("actMinimizeToTray", [this] { MinimizeToTray(); });
  toTray->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  makeAction("actGeneralSettings", [this] { openGeneralSettings(false); });
  // Help
  makeAction("actHomePage", [this] { openUrl(branding().homePageCommandUrl()); });
  makeAction("actManual", [this] { openUrl(branding().manualUrl()); });
  makeAction("actSupport", [this] {
    if (!branding().supportEmail.isEmpty())
      openUrl(QStringLiteral("mailto:") + branding().supportEmail);
  });
  makeAction("actCheckForUpdate", [this] { m_update->checkForUpdate(); });
  makeAction("actAbout", [this] { ShowAbout(); });
  // Toolbar
  makeAction("tbAddCamera", [this] { m_cameraDialog->addCamera(); });
  makeAction("tbRemove", [this] { RemoveSelected(); });
  makeAction("tbEdit", [this] { m_cameraDialog->editSelected(); });
  makeAction("tbMonitoring", [this] {
    if (m_core && m_selection->forCommand()) m_core->commands().toggleMonitoringSelected();
  });
  makeAction("tbRecord", [this] {
    if (m_core && m_selection->forCommand()) m_core->commands().toggleRecordingSelected();
  });
  makeAction("tbReconnect", [this] { Reconnect(); });
  makeAction("tbFullScreen", [this] { FullScreen(); });
  makeAction("tbLayout", [this] { stepLayout(); });
  makeAction("tbWebAccess", [this] { openWebAccess(); });
  makeAction("tbMediaPlayer", [this] { ShowPlayer(QString()); });
  makeAction("tbGeneralSettings", [this] { openGeneralSettings(false); });
  makeAction("tbManual", [this] { openUrl(branding().manualUrl()); });
}

void TMainForm::buildMenus() {
  QMenuBar* bar = menuBar();
  m_fileMenu = bar->addMenu(QString());
  m_fileMenu->setObjectName(QStringLiteral("menuFile"));
  m_fileMenu->addAction(action("actNewCamera"));
  m_fileMenu->addAction(action("actImport"));
  m_fileMenu->addAction(action("actExport"));
  m_fileMenu->addSeparator();
  m_fileMenu->addAction(action("actSwitchUser"));
  m_fileMenu->addSeparator();
  m_fileMenu->addAction(action("actExit"));

  m_editMenu = bar->addMenu(QString());
  m_editMenu->setObjectName(QStringLiteral("menuEdit"));
  m_editMenu->addAction(action("actRemove"));
  m_editMenu->addAction(action("actEdit"));
  m_editMenu->addSeparator();
  m_editMenu->addAction(action("actRefresh"));
  m_editMenu->addAction(action("actConnect"));
  m_editMenu->addSeparator();
  m_editMenu->addAction(action("actSound"));
  QAction* hiddenSeparator = m_editMenu->addSeparator();
  hiddenSeparator->setVisible(false);
  for (const char* name : {"actStartMonitoringSelected", "actStartMonitoringAll", "actStopMonitoring"}) {
    QAction* hidden = action(name);
    m_editMenu->addAction(hidden);
    hidden->setVisible(false);
  }

  m_viewMenu = bar->addMenu(QString());
  m_viewMenu->setObjectName(QStringLiteral("menuView"));
  m_languageMenu = m_viewMenu->addMenu(QString());
  m_languageMenu->setObjectName(QStringLiteral("menuLanguage"));
  m_viewMenu->addSeparator();
  m_viewMenu->addAction(action("actShowToolbar"));
  m_viewMenu->addAction(action("actShowMessages"));
  m_viewMenu->addAction(action("actShowOnlyCameras"));
  m_viewMenu->addSeparator();
  m_viewMenu->addAction(action("actExpandToAllMonitors"));
  m_viewMenu->addAction(action("actMinimizeToTray"));
  m_viewMenu->addAction(action("actGeneralSettings"));
  action("actGeneralSettings")->setVisible(false);

  m_helpMenu = bar->addMenu(QString());
  m_helpMenu->setObjectName(QStringLiteral("menuHelp"));
  m_helpMenu->addAction(action("actHomePage"));
  m_helpMenu->addAction(action("actManual"));
  m_helpMenu->addAction(action("actSupport"));
  m_helpMenu->addSeparator();
  m_helpMenu->addAction(action("actCheckForUpdate"));
  m_helpMenu->addSeparator();
  m_helpMenu->addAction(action("actAbout"));
}

void TMainForm::buildToolBar() {
  m_toolBar = addToolBar(QString());
  m_toolBar->setObjectName(QStringLiteral("toolBar"));
  m_toolBar->setMovable(false);
  m_toolBar->setFloatable(false);
  m_toolBar->setIconSize(QSize(32, 32));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

  // Monitoring drop-down: delays for the selected camera and for all, and the stop item.
  m_monitoringMenu = new QMenu(this);
  m_startSelectedMenu = m_monitoringMenu->addMenu(QString());
  m_startAllMenu = m_monitoringMenu->addMenu(QString());
  for (const DelayItem& item : kDelayItems) {
    const int seconds = item.seconds;
    QAction* sel = m_startSelectedMenu->addAction(QString());
    connect(sel, &QAction::triggered, this, [this, seconds] {
      if (!busy() && m_core && m_selection->forCommand())
        m_core->commands().startMonitoringSelected(seconds);
    });
    m_startSelectedActions << sel;
    QAction* all = m_startAllMenu->addAction(QString());
    connect(all, &QAction::triggered, this, [this, seconds] {
      if (!busy() && m_core) m_core->commands().startMonitoringAll(seconds);
    });
    m_startAllActions << all;
  }
  m_monitoringMenu->addSeparator();
  QAction* stop = m_monitoringMenu->addAction(QString());
  stop->setObjectName(QStringLiteral("menuStopAll"));
  connect(stop, &QAction::triggered, this, [this] {
    if (!busy() && m_core) m_core->commands().stopMonitoringAll();
  });
  action("tbMonitoring")->setMenu(m_monitoringMenu);

  // Full screen on a chosen monitor.
  m_monitorsMenu = new QMenu(this);
  for (int k = 0; k < kMonitorItems; ++k) {
    QAction* item = m_monitorsMenu->addAction(QString());
    connect(item, &QAction::triggered, this, [this, k] { FullScreenOnMonitor(k); });
    m_monitorActions << item;
  }
  connect(m_monitorsMenu, &QMenu::aboutToShow, this, &TMainForm::updateMonitorMenu);
  action("tbFullScreen")->setMenu(m_monitorsMenu);

  m_layoutMenu = new LayoutMenu(this);
  connect(m_layoutMenu, &LayoutMenu::layoutChosen, this, &TMainForm::chooseLayout);
  action("tbLayout")->setMenu(m_layoutMenu);

  const std::pair<const char*, ToolbarIcon> buttons[] = {
      {"tbAddCamera", ToolbarIcon::AddCamera},   {"tbRemove", ToolbarIcon::RemoveCamera},
      {"tbEdit", ToolbarIcon::EditCamera},       {"tbMonitoring", ToolbarIcon::StartMonitoring},
      {"tbRecord", ToolbarIcon::StartRecording}, {"tbReconnect", ToolbarIcon::Reconnect},
      {"tbFullScreen", ToolbarIcon::FullScreen}, {"tbLayout", ToolbarIcon::CameraLayout},
      {"tbWebAccess", ToolbarIcon::WebAccess},   {"tbMediaPlayer", ToolbarIcon::MediaPlayer},
      {"tbGeneralSettings", ToolbarIcon::GeneralSettings}, {"tbManual", ToolbarIcon::Manual}};
  for (const auto& [name, icon] : buttons) {
    QAction* a = action(name);
    a->setIcon(pictureFor(icon));
    if (QString::fromLatin1(name) == QStringLiteral("tbGeneralSettings")) {
      // The spacer keeps the last two buttons at the right end.
      auto* spacer = new QWidget(m_toolBar);
      spacer->setObjectName(QStringLiteral("toolbarSpacer"));
      spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      m_toolBar->addWidget(spacer);
    }
    m_toolBar->addAction(a);
    if (a->menu()) {
      if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  }
  // Menu pictures.
  const std::pair<const char*, ToolbarIcon> menuIcons[] = {
      {"actNewCamera", ToolbarIcon::AddCamera},   {"actImport", ToolbarIcon::ImportCameras},
      {"actExport", ToolbarIcon::ExportCameras},  {"actSwitchUser", ToolbarIcon::SwitchUser},
      {"actRemove", ToolbarIcon::RemoveCamera},   {"actEdit", ToolbarIcon::EditCamera},
      {"actRefresh", ToolbarIcon::Reconnect},     {"actConnect", ToolbarIcon::Disconnect},
      {"actSound", ToolbarIcon::SoundOn},         {"actShowMessages", ToolbarIcon::ShowMessages},
      {"actMinimizeToTray", ToolbarIcon::MinimizeToTray}, {"actHomePage", ToolbarIcon::HomePage},
      {"actManual", ToolbarIcon::Manual},         {"actSupport", ToolbarIcon::Support},
      {"actCheckForUpdate", ToolbarIcon::CheckForUpdate}, {"actAbout", ToolbarIcon::About}};
  for (const auto& [name, icon] : menuIcons) action(name)->setIcon(toolbarIcon(icon));
}

void TMainForm::translateTexts() {
  auto t = [](const char* english) { return qv::tr(QString::fromLatin1(english)); };
  auto set = [this](const char* name, const QString& text) { action(name)->setText(text); };
  m_fileMenu->setTitle(t("File"));
  m_editMenu->setTitle(t("Edit"));
  m_viewMenu->setTitle(t("View"));
  m_helpMenu->setTitle(t("Help"));
  m_languageMenu->setTitle(t("Language"));
  m_languageMenu->setIcon(toolbarIcon(ToolbarIcon::Language));
  set("actNewCamera", t("New Camera..."));
  set("actImport", t("Import Camera(s)..."));
  set("actExport", t("Export Camera Settings..."));
  set("actSwitchUser", t("Switch User"));
  set("actExit", t("Exit"));
  set("actRemove", t("Remove Selected"));
  set("actEdit", t("Edit Selected"));
  set("actRefresh", t("Refresh"));
  set("actConnect", t("Disconnect"));
  set("actSound", t("Turn on sound"));
  set("actStartMonitoringSelected", t("Start Monitoring (Selected)"));
  set("actStartMonitoringAll", t("Start Monitoring (All)"));
  set("actStopMonitoring", t("Stop Monitoring"));
  set("actShowToolbar", t("Show Toolbar"));
  set("actShowMessages", t("Show Messages"));
  set("actShowOnlyCameras", t("Show Only Cameras"));
  set("actExpandToAllMonitors", t("Expand to all monitors"));
  set("actMinimizeToTray", t("Minimize to Tray"));
  set("actGeneralSettings", t("General Settings"));
  set("actHomePage", t("Home Page"));
  set("actManual", t("Manual"));
  set("actSupport", t("Support"));
  set("actCheckForUpdate", t("Check for Update"));
  set("actAbout", t("About..."));
  // Toolbar hints: two leading spaces, "..." where the button opens a dialog.
  const std::pair<const char*, QString> hints[] = {
      {"tbAddCamera", hint("Add Camera", "...")},
      {"tbRemove", hint("Remove Selected")},
      {"tbEdit", hint("Edit Selected", "...")},
      {"tbMonitoring", hint("Start Monitoring")},
      {"tbRecord", hint("Start Recording")},
      {"tbReconnect", hint("Reconnect")},
      {"tbFullScreen", hint("Full Screen", " [ENTER]")},
      {"tbLayout", hint("Camera Layout")},
      {"tbWebAccess", hint("Web Access", "...")},
      {"tbMediaPlayer", hint("Media Player", "...")},
      {"tbGeneralSettings", hint("General Settings", "...")},
      {"tbManual", hint("Manual")}};
  for (const auto& [name, text] : hints) {
    action(name)->setText(text.trimmed());
    action(name)->setToolTip(text);
  }
  m_startSelectedMenu->setTitle(t("Start with Selected Camera"));
  m_startAllMenu->setTitle(t("Start with All Cameras"));
  for (int i = 0; i < m_startSelectedActions.size(); ++i) {
    const QString caption = t(kDelayItems[i].caption);
    // The shortcuts belong to the window; the items only name them.
    m_startSelectedActions[i]->setText(
        i == 0 ? caption + u'\t' + QKeySequence(Qt::CTRL | Qt::Key_M).toString(QKeySequence::NativeText)
               : caption);
    m_startAllActions[i]->setText(
        i == 0 ? caption + u'\t' +
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M).toString(QKeySequence::NativeText)
               : caption);
  }
  findChild<QAction*>(QStringLiteral("menuStopAll"))
      ->setText(t("Stop All Detectors && Timers") + u'\t' +
                QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));
  for (int k = 0; k < m_monitorActions.size(); ++k)
    m_monitorActions[k]->setText(t("Monitor") + QStringLiteral(" #%1").arg(k + 1));
  if (m_standardPad) m_standardPad->translate();
  if (m_compactPad) m_compactPad->translate();
  m_log->retranslate();
  m_tray->retranslate();
  // The layout menu names its last item when it is made; it follows the language here.
  m_layoutMenu->otherAction()->setText(t("Other") + QStringLiteral("..."));
}

void TMainForm::buildLanguageMenu() {
  m_languageMenu->clear();
  if (!m_core) return;
  auto* group = new QActionGroup(m_languageMenu);
  group->setExclusive(true);
  for (const LanguageMenuItem& item : languageMenuItems(translationTable(), m_core->settings().Language)) {
    QAction* a = m_languageMenu->addAction(item.caption);
    a->setCheckable(true);
    a->setChecked(item.checked);
    a->setData(item.tag);
    group->addAction(a);
    const int tag = item.tag;
    connect(a, &QAction::triggered, this, [this, tag] {
      chooseLanguage(
          tag, *m_prompt,
          [this](int language) {
            m_core->settings().Language = language;
            storeSettings();
          },
          [this] { restartForLanguage(); });
    });
  }
}

void TMainForm::UpdateControlsAccordingToUserAccount(bool administrator) {
  m_isAdminSession = administrator;
  for (const char* name : {"tbAddCamera", "tbRemove", "tbEdit", "tbMonitoring", "tbRecord",
                           "tbWebAccess", "tbGeneralSettings", "actNewCamera", "actHomePage",
                           "actSupport"})
    action(name)->setVisible(administrator);
  m_editMenu->menuAction()->setVisible(administrator);
  m_viewMenu->menuAction()->setVisible(administrator);
  action("actCheckForUpdate")->setVisible(administrator && !branding().updateUrl.isEmpty());
}

// ---------------------------------------------------------------- selection and views

void TMainForm::gridSelectionChanged() {
  CameraRuntime* runtime = m_selection ? m_selection->selected() : nullptr;
  m_grid->setSelectedView(runtime ? viewOf(runtime->camera()) : nullptr);
  m_grid->update();
}

void TMainForm::ChooseFirstCamera() {
  if (m_selection) m_selection->ChooseFirstCamera();
}

CameraView* TMainForm::viewOf(const TCamera& camera) const {
  for (CameraView* view : m_grid->views())
    if (&view->camera() == &camera) return view;
  return nullptr;
}

QList<CameraView*> TMainForm::viewsInListOrder() const {
  QList<CameraView*> views;
  if (!m_core) return views;
  for (const auto& camera : m_core->cameras())
    if (CameraView* view = viewOf(*camera)) views << view;
  return views;
}

void TMainForm::onViewDragStarted(CameraView* view) {
  if (!m_core || !view) return;
  m_selection->select(m_core->cameras().indexOf(&view->camera()));
}

void TMainForm::onViewContextMenu(CameraView*, QPoint globalPos) {
  if (!m_isAdminSession) return;  // its commands are the administrator's
  // The right button leaves the selection alone: the commands act on the selected camera.
  std::unique_ptr<QMenu> menu = makeCameraContextMenu();
  menu->exec(globalPos);
}

std::unique_ptr<QMenu> TMainForm::makeCameraContextMenu() const {
  auto menu = std::make_unique<QMenu>();
  menu->setObjectName(QStringLiteral("cameraContextMenu"));
  copyMenuItems(*m_editMenu, *menu);
  return menu;
}

void TMainForm::connectView(CameraView* view) {
  connect(view, &CameraView::fullScreenEscape, this, &TMainForm::escapeOnDisplay);
}

void TMainForm::placeView(TCamera& camera, int column, int row) {
  // The stored grid arrives with the camera file, before its first camera.
  if (m_core && m_core->grid() != m_appliedCoreGrid && m_core->grid().columns > 0) {
    m_grid->applyLayout(m_core->grid());
    m_appliedCoreGrid = m_core->grid();
  }
  if (CameraView* old = viewOf(camera)) {
    m_grid->removeView(old);
    delete old;
  }
  // A camera without a stored cell (import, a new camera) first grows the grid for the new
  // count, which also evens out the shares; then it takes the first free cell.
  if (column < 0 && row < 0 && m_core) m_grid->RealignGrid(0, 0);
  auto* view = new CameraView(camera, m_grid);
  view->setObjectName(QStringLiteral("view_") + camera.CustomTitle);
  connectView(view);
  m_grid->addView(view, column, row);
  view->show();
}

void TMainForm::removeView(TCamera& camera) {
  CameraView* view = viewOf(camera);
  if (!view) return;
  if (view->isFullScreenDisplay()) view->leaveFullScreen();
  m_grid->removeView(view);
  // The engine goes right after this call: the view must not paint it again.
  delete view;
  m_grid->update();
}

void TMainForm::syncGridToCore() {
  if (!m_core) return;
  const CameraGridLayout shown = m_grid->layout();
  m_core->setGrid(shown);
  m_appliedCoreGrid = shown;
}

// ---------------------------------------------------------------- CameraUi

void TMainForm::setMonitoringButton(const QString& caption, int picture) {
  QAction* a = action("tbMonitoring");
  a->setToolTip(QStringLiteral("  ") + caption);
  a->setText(caption);
  const QIcon icon = picture < int(ToolbarIcon::Count) ? pictureFor(ToolbarIcon(picture)) : QIcon();
  if (!icon.isNull()) a->setIcon(icon);
}

void TMainForm::setRecordButton(const QString& caption, int picture) {
  QAction* a = action("tbRecord");
  a->setToolTip(QStringLiteral("  ") + caption);
  a->setText(caption);
  const QIcon icon = picture < int(ToolbarIcon::Count) ? pictureFor(ToolbarIcon(picture)) : QIcon();
  if (!icon.isNull()) a->setIcon(icon);
}

void TMainForm::setConnectItem(const QString& caption) {
  QAction* a = action("actConnect");
  a->setText(caption);
  a->setIcon(toolbarIcon(caption == qv::tr(QStringLiteral("Disconnect")) ? ToolbarIcon::Disconnect
                                                                         : ToolbarIcon::Connect));
}

void TMainForm::setSoundItem(const QString& caption) {
  QAction* a = action("actSound");
  a->setText(caption);
  a->setIcon(toolbarIcon(caption == qv::tr(QStringLiteral("Turn off sound")) ? ToolbarIcon::SoundOff
                                                                             : ToolbarIcon::SoundOn));
}

bool TMainForm::mainWindowShowing() const { return isVisible(); }

bool TMainForm::trayIconVisible() const { return m_tray->isVisible(); }

void TMainForm::restoreMainWindow() {
  if (!isVisible()) show();
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

// ---------------------------------------------------------------- commands

bool TMainForm::busy() const { return m_removing || !m_core || m_core->state().IsClosing; }

void TMainForm::RemoveSelected() {
  if (!m_core || m_removing) return;
  m_removing = true;
  RemovalHooks hooks;
  hooks.syncGrid = [this] { syncGridToCore(); };
  removeSelectedCamera(*m_core, *m_selection, *m_prompt, hooks);
  m_removing = false;
}

void TMainForm::Reconnect() {
  CameraRuntime* runtime = m_selection ? m_selection->forCommand() : nullptr;
  if (!runtime) return;
  if (CameraEngine* engine = runtime->Grabber()) engine->Stop();
  runtime->GrabberUpdateSettings();
  if (runtime->GrabberConnect()) runtime->GrabberPlay();
  runtime->UpdateDetectionButtonAndPostMessage(false);
}

void TMainForm::ConnectOrDisconnect() {
  CameraRuntime* runtime = m_selection ? m_selection->forCommand() : nullptr;
  if (!runtime) return;
  if (action("actConnect")->text() == qv::tr(QStringLiteral("Disconnect"))) {
    if (CameraEngine* engine = runtime->Grabber()) engine->Stop();
  } else if (runtime->GrabberConnect()) {
    runtime->GrabberPlay();
  }
  runtime->UpdateDetectionButtonAndPostMessage(false);
}

void TMainForm::SwitchSound() {
  CameraRuntime* runtime = m_selection ? m_selection->forCommand() : nullptr;
  if (!runtime) return;
  CameraEngine* engine = runtime->Grabber();
  if (!engine || runtime->IsRecording() || runtime->MonitoringScheduledNow()) return;
  engine->setAudioRendering(action("actSound")->text() == qv::tr(QStringLiteral("Turn on sound")));
  Reconnect();
  // The caption tells what the engine really does: a source without sound stays silent.
  engine = runtime->Grabber();
  setSoundItem(engine && engine->AudioRendering() ? qv::tr(QStringLiteral("Turn off sound"))
                                                  : qv::tr(QStringLiteral("Turn on sound")));
}

void TMainForm::storeSettings() {
  if (m_core && m_core->settingsStore()) m_core->settingsStore()->writeSettings(m_core->settings());
}

void TMainForm::setToolbarShown(bool shown) {
  action("actShowToolbar")->setChecked(shown);
  if (m_core) m_core->settings().ToolbarVisible = shown;
  if (!m_onlyCameras) m_toolBar->setVisible(shown);
}

void TMainForm::setMessagesShown(bool shown) {
  action("actShowMessages")->setChecked(shown);
  if (m_core) m_core->settings().LogVisible = shown;
  if (!m_onlyCameras) m_logDock->setVisible(shown);
}

void TMainForm::ShowOnlyCameras() {
  m_onlyCameras = true;
  m_toolBar->setVisible(false);
  m_logDock->setVisible(false);
  menuBar()->setVisible(false);
  if (!(windowFlags() & Qt::FramelessWindowHint)) {
    // Changing the frame re-creates the native window; that is no new showing of the window.
    m_changingFrame = true;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, true);
    if (wasVisible) show();
    m_changingFrame = false;
  }
}

void TMainForm::restoreFrame() {
  m_onlyCameras = false;
  m_toolBar->setVisible(action("actShowToolbar")->isChecked());
  m_logDock->setVisible(action("actShowMessages")->isChecked());
  menuBar()->setVisible(true);
  if (windowFlags() & Qt::FramelessWindowHint) {
    m_changingFrame = true;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, false);
    if (wasVisible) show();
    m_changingFrame = false;
  }
}

void TMainForm::ExpandToAllMonitors() {
  QRect all;
  for (QScreen* screen : QGuiApplication::screens()) all |= screen->geometry();
  if (isMaximized() || isFullScreen()) showNormal();
  if (!all.isEmpty()) setGeometry(all);
}

void TMainForm::fullScreenOn(CameraView* view, int monitor) {
  CameraRuntime* runtime = CameraRuntime::of(view->camera());
  if (runtime) runtime->camera().PossibleFalseAlertDateTime = m_core->context().clock->now();
  view->showFullScreenOn(monitor);
}

void TMainForm::FullScreen() {
  CameraRuntime* runtime = m_selection ? m_selection->selectedOrWarn() : nullptr;
  if (!runtime) return;
  if (CameraView* view = viewOf(runtime->camera())) fullScreenOn(view, 0);
}

void TMainForm::FullScreenOnMonitor(int monitor) {
  CameraRuntime* runtime = m_selection ? m_selection->selectedOrWarn() : nullptr;
  if (!runtime) return;
  if (CameraView* view = viewOf(runtime->camera())) fullScreenOn(view, monitor);
}

void TMainForm::updateMonitorMenu() {
  const bool selected = m_selection && m_selection->selected();
  const int screens = int(QGuiApplication::screens().size());
  for (int k = 0; k < m_monitorActions.size(); ++k)
    m_monitorActions[k]->setEnabled(selected && k < screens);
}

void TMainForm::EnterReleased() {
  if (busy()) return;
  CameraRuntime* runtime = m_selection ? m_selection->selectedOrWarn() : nullptr;
  if (!runtime) return;
  // ENTER keeps the monitor the display was on.
  if (CameraView* view = viewOf(runtime->camera())) fullScreenOn(view, view->displayMonitor());
}

void TMainForm::EscapeReleased() {
  if (!m_core) return;
  CameraRuntime* runtime = m_selection ? m_selection->selected() : nullptr;
  CameraView* view = runtime ? viewOf(runtime->camera()) : nullptr;
  if (view && view->isFullScreenDisplay()) {
    runtime->camera().PossibleFalseAlertDateTime = m_core->context().clock->now();
    if (view->displayMonitor() != 0) {
      view->leaveFullScreen();
      return;
    }
  }
  if (m_onlyCameras || (windowFlags() & Qt::FramelessWindowHint)) restoreFrame();
}

// ESC released in a camera's own full-screen window: the same as ESC in the main window for
// that camera (a display on monitor 0 closes itself right after).
void TMainForm::escapeOnDisplay(CameraView* view) {
  if (!m_core || !view || !view->isFullScreenDisplay()) return;
  view->camera().PossibleFalseAlertDateTime = m_core->context().clock->now();
  if (view->displayMonitor() != 0) {
    view->leaveFullScreen();
    return;
  }
  if (m_onlyCameras || (windowFlags() & Qt::FramelessWindowHint)) restoreFrame();
}

void TMainForm::MinimizeToTray() {
  m_tray->show();
  hide();
  m_tray->showMinimizedBalloon(branding().applicationTitle);
}

void TMainForm::OpenFromTray() {
  if (!isVisible()) show();
  restoreMainWindow();
}

void TMainForm::Exit() {
  m_quitAtOnce = true;
  close();
}

void TMainForm::ShowAbout() {
  AboutBox box(this);
  box.exec();
}

void TMainForm::chooseLayout(int cols, int rows) {
  if (!m_core) return;
  m_grid->applyLayoutChoice(cols, rows, m_core->cameras().count(), *m_prompt, viewsInListOrder());
  m_layoutMenu->checkItemFor(m_grid->columnCount(), m_grid->rowCount());
  syncGridToCore();
  markCamerasChanged();
}

void TMainForm::markCamerasChanged() {
  if (m_core && m_core->cameraStore()) m_core->cameraStore()->markChanged();
}

void TMainForm::stepLayout() {
  if (!m_core) return;
  if (const auto next = nextLayout(m_grid->columnCount(), m_grid->rowCount(), m_core->cameras().count()))
    chooseLayout(next->columns, next->rows);
}

void TMainForm::openUrl(const QString& url) {
  if (!url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
}

void TMainForm::openLogLink(const QString& link) {
  const QString target = link.trimmed();
  const QUrl url(target);
  const QString scheme = url.scheme();
  if (url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"))) {
    QDesktopServices::openUrl(url);
    return;
  }
  // Any other address (file:, mailto:, ...) is never handed to the system: a log line is no
  // place to start other programs.
  if (target.isEmpty() || !scheme.isEmpty()) return;
  // Only a recording or snapshot of one of our cameras goes to the player, never any other
  // file a line may name.
  const QString path = QDir::cleanPath(target);
  if (!QFileInfo::exists(path)) {
    m_prompt->showError(qv::tr(QStringLiteral("Cannot play: file does not exist:")) + u'\n' + path);
    logLine(LogLevel::Error, qv::tr(QStringLiteral("ERROR: ")) + qv::tr(QStringLiteral("Cannot play: file does not exist:")) +
            u' ' + path);
    return;
  }
  if (!m_core || !isCameraRecordingFile(path, m_core->cameras())) return;
  ShowPlayer(path);
}

TPlayerForm* TMainForm::playerForm() const { return m_playerForm; }

void TMainForm::ShowPlayer(const QString& filename) {
  if (!m_core) return;
  if (!m_playerForm) m_playerForm = new TPlayerForm(m_core->cameras(), this);
  m_playerForm->ShowPlayer(filename);
}

void TMainForm::importCameras() {
  if (!m_core || !m_core->cameraStore()) return;
  const QString path = QFileDialog::getOpenFileName(
      this, qv::tr(QStringLiteral("Import Camera(s)...")), QString(),
      qv::tr(QStringLiteral("Camera files")) + QStringLiteral(" (*.cams)"));
  if (path.isEmpty()) return;
  const int before = m_core->cameras().count();
  const CameraStore::LoadResult result = m_core->cameraStore()->importFrom(path);
  if (result.added <= 0) return;
  // The imported cameras are connected by the store; their previews start here.
  for (int i = before; i < m_core->cameras().count(); ++i)
    if (CameraRuntime* runtime = CameraRuntime::of(m_core->cameras().at(i))) runtime->GrabberPlay();
  m_core->UpdateTitleOverlayOnCameras();
  m_layoutMenu->checkItemFor(m_grid->columnCount(), m_grid->rowCount());
  syncGridToCore();
  m_core->cameraStore()->save(m_core->grid());
}

void TMainForm::exportCameras() {
  if (!m_core || !m_core->cameraStore()) return;
  QString path = QFileDialog::getSaveFileName(
      this, qv::tr(QStringLiteral("Export Camera Settings...")), QString(),
      qv::tr(QStringLiteral("Camera files")) + QStringLiteral(" (*.cams)"), nullptr,
      QFileDialog::DontConfirmOverwrite);  // the store asks before replacing
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".cams"), Qt::CaseInsensitive)) path += QStringLiteral(".cams");
  syncGridToCore();
  m_core->cameraStore()->exportTo(path, m_core->grid());
}

// ---------------------------------------------------------------- window steps

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (event->spontaneous() || m_changingFrame || !m_core) return;
  // Every showing (re)connects and starts the cameras.
  m_core->startCameras();
  refreshCameraAddresses();
  if (!m_firstShowDone) {
    m_firstShowDone = true;
    m_update->mainWindowFirstShown(m_startHidden);
    // The first-start wizard, after the window is up so that the dialog has its parent.
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && !busy()) m_cameraDialog->openFirstStartWizard();
    });
  }
}

void TMainForm::refreshCameraAddresses() {
  if (!m_ipRefresh || !m_core) return;
  bool any = false;
  for (const auto& camera : m_core->cameras())
    if (!camera->ipcam_UniqueDeviceName.trimmed().isEmpty()) any = true;
  // The search runs on a worker; its answers arrive later on this thread. One at a time.
  if (any) m_ipRefresh->FindAndUpdateIPsOfCamerasInLAN();
}

void TMainForm::restartForLanguage() {
  saveWindowPosition();
  if (!m_relaunch || !m_relaunch()) {
    // This instance stays: closing it now would leave the user without the program.
    m_prompt->showError(qv::tr(
        QStringLiteral("Could not restart the program. Please close it and start it again.")));
    return;
  }
  m_quitAtOnce = true;
  close();
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_quitAtOnce)
    QTimer::singleShot(0, this, &QWidget::close);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  m_log->fitMessageColumn(width());
}

void TMainForm::saveWindowPosition() const {
  saveWindowPlacement(*this, branding().applicationTitle);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (m_quitAtOnce) {
    // "Exit", the tray's "Close" and the language restart skip everything but this.
    saveWindowPosition();
    event->accept();
    emit closed();
    return;
  }
  if (m_removing) {
    // A removal is waiting for a camera's timers; the close comes again when it is done.
    event->ignore();
    return;
  }
  // 1.
  saveWindowPosition();
  // 2.
  if (isVisible() && m_tray->isVisible()) {
    const QString question = qv::tr(QStringLiteral("Minimize application to tray?")) + u'\n' +
                             qv::tr(QStringLiteral("Click \"Yes to hide, or \"No\" to close."));
    if (m_prompt->askYesNo(question, true)) {
      event->ignore();
      MinimizeToTray();
      return;
    }
  }
  event->accept();
  // Shutdown, step 1: hourglass and a hidden window while the cameras stop.
  syncGridToCore();
  for (CameraView* view : m_grid->views())
    if (view->isFullScreenDisplay()) view->leaveFullScreen();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  hide();
  emit closed();
  QApplication::restoreOverrideCursor();
}

}  // namespace qv
