// The main window over a real program core with fake engines, on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include "MainWindowHarness.h"
#include "UrlRecorder.h"
#include "camera/runtime/CameraRuntime.h"
#include <QFileInfo>
#include <QTableWidget>
#include "core/CameraStore.h"
#include "ui/player/TPlayerForm.h"
#include "core/SettingsStore.h"
#include "mainwindow/CameraSelection.h"
#include "mainwindow/PtzController.h"
#include "mainwindow/WindowPlacement.h"
#include "platform/Log.h"
#include "platform/UserRegistry.h"
#include "ui/eventlog/EventLogWidget.h"
#include "ui/grid/CameraView.h"
#include "ui/grid/LayoutMenu.h"
#include "ui/grid/TAdvancedGridPanel.h"
#include "ui/tray/TrayController.h"

namespace {

using qvtest::MainWindowHarness;

// The exact English warning text the window raises when a one-camera command finds no selected
// camera. Tests look for it among the prompt's recorded warnings, so it must match the caption
// exactly.
const QString kPleaseSelect = QStringLiteral("Please select camera.");

// A translation table with English and German, and German as the start language.
void prepareTwoLanguages(QTemporaryDir& tmp) {
  // The harness passes tmp/program as both the data folder and the program folder, so the table
  // written here is the one that start-up reads.
  QDir().mkpath(tmp.filePath(QStringLiteral("program")));
  // Written as UTF-8 text. Each caption that later tests check (File, Please select camera., Show
  // Toolbar) appears here next to its German line.
  QFile table(tmp.filePath(QStringLiteral("program/transl.dt")));
  // An ASSERT in a void helper only returns from the helper. If the open fails, no table is
  // written and the test fails later on its own expectations.
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  table.write(QStringLiteral("2\nEnglish\nDeutsch\nen\nde\nFile\nDatei\n"
                             "Please select camera.\nBitte eine Kamera w\u00e4hlen.\n"
                             "Show Toolbar\nWerkzeugleiste\n")
                  .toUtf8());
  // prepare runs before the harness sets XDG_CONFIG_HOME to tmp/config, so this file ends up where
  // that setting later points.
  QDir().mkpath(tmp.filePath(QStringLiteral("config/Tandrel")));
  QFile conf(tmp.filePath(QStringLiteral("config/Tandrel/Quorvex.conf")));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // Language=de names the start language. The Translation test expects setting 1 and "Deutsch"
  // checked as the result.
  conf.write("[General]\nLanguage=de\n");
}

// Finds a language item in menuLanguage by its caption. Returns null when no action has that
// caption, which EveryWayOutWritesIt checks before triggering one.
QAction* languageItem(qv::TMainForm& window, const QString& caption) {
  for (QAction* a : window.findChild<QMenu*>(QStringLiteral("menuLanguage"))->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

// Records the engine calls of the PTZ pad.
class RecordingPtzCalls final : public qv::PtzCalls {
public:
  // One text line per PTZ engine call, in call order, so tests can compare whole sequences at
  // once.
  QStringList calls;
  // Starts at kUnzoomed, like an engine that has not zoomed. ZoomPad reads the value back after
  // each step.
  int zoom = qv::PtzController::kUnzoomed;
  // Formats the call as "start <type> <opposite> <speed> <ms>", with the bool printed as 0 or 1.
  // For example, a left arrow gives "start Pan 0 0.5 300".
  void startMove(qv::CameraEngine&, const QString& type, bool opposite, double speed, int ms) override {
    calls << QStringLiteral("start %1 %2 %3 %4").arg(type).arg(opposite).arg(speed).arg(ms);
  }
  void stopMove(qv::CameraEngine&, const QString& type) override { calls << QStringLiteral("stop ") + type; }
  // The coefficient is kept in this object, so the controller's zoom steps are read and stored
  // without a real engine.
  int zoomCoeff(qv::CameraEngine&) override { return zoom; }
  void setZoomCoeff(qv::CameraEngine&, int coeff) override { zoom = coeff; }
};

// --- selection rule ---------------------------------------------------------------------------

struct SelectionCase {
  // Number of cameras the harness builds in its default 2 x 2 grid.
  int cameras;
  bool expectWarning;
  int expectIndex;
};

class SelectionRule : public ::testing::TestWithParam<SelectionCase> {};

// Each case builds a fresh harness and presses the left arrow, a one-camera command. Only the
// one-camera case gets its camera picked without a warning.
TEST_P(SelectionRule, OneCameraCommandSelectsOnlyTheSingleCamera) {
  const SelectionCase c = GetParam();
  MainWindowHarness h(c.cameras);
  ASSERT_TRUE(h.started);
  RecordingPtzCalls calls;
  // The pad sends through this recorder instead of the fake engine, so everything it sends shows
  // up in calls.calls.
  h.window->ptz().setCalls(&calls);
  h.window->ptz().arrowPressed(qv::PtzDirection::Left);
  EXPECT_EQ(h.prompt.warnings.contains(kPleaseSelect), c.expectWarning);
  EXPECT_EQ(h.core->state().SelCamIndex, c.expectIndex);
  if (c.expectIndex >= 0) {
    // One press gives exactly one start and no stop, because no release has been sent yet.
    EXPECT_EQ(calls.calls, QStringList{QStringLiteral("start Pan 0 0.5 300")});
    // The grid frames the chosen camera.
    EXPECT_EQ(h.window->grid().selectedView(), h.window->viewOf(h.camera(c.expectIndex)));
  } else {
    EXPECT_TRUE(calls.calls.isEmpty());
    // A release after the refused press sends nothing.
    h.window->ptz().arrowReleased();
    // A release with nothing started must not send the three stops that a normal release sends.
    EXPECT_TRUE(calls.calls.isEmpty());
  }
}

// With no cameras or with three cameras, the command warns and the index stays -1. With exactly
// one camera, that camera is selected silently.
INSTANTIATE_TEST_SUITE_P(Cameras, SelectionRule,
                         ::testing::Values(SelectionCase{0, true, -1}, SelectionCase{1, false, 0},
                                           SelectionCase{3, true, -1}));

// Full screen and Enter warn even with a single camera in a 1 x 1 grid, unlike the arrow pad.
TEST(SelectionRuleFullScreen, NeverSelectsTheOnlyCamera) {
  MainWindowHarness h(1, 1, 1);
  ASSERT_TRUE(h.started);
  h.window->FullScreen();
  EXPECT_TRUE(h.prompt.warnings.contains(kPleaseSelect));
  EXPECT_EQ(h.core->state().SelCamIndex, -1);
  EXPECT_FALSE(h.window->viewOf(h.camera(0))->isFullScreenDisplay());
  // Cleared so the second check proves that Enter raised its own warning, not the one left over
  // from FullScreen.
  h.prompt.warnings.clear();
  h.window->EnterReleased();
  EXPECT_TRUE(h.prompt.warnings.contains(kPleaseSelect));
  EXPECT_EQ(h.core->state().SelCamIndex, -1);
}

// Three cameras in the default 2 x 2 grid: Cam0 at (0,0), Cam1 at (1,0), Cam2 at (0,1).
TEST(SelectionRuleViews, DragStartSelectsAndRightClickKeepsSelection) {
  MainWindowHarness h(3);
  ASSERT_TRUE(h.started);
  h.window->show();
  // The views need real geometry for the synthetic mouse events at (10,10) to land on them.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
  qv::CameraView* second = h.window->viewOf(h.camera(1));
  qv::CameraView* third = h.window->viewOf(h.camera(2));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  // A left press starts the drag, which selects (the drag ends by itself without a target).
  QTest::mousePress(second, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(h.core->state().SelCamIndex, 1);
  EXPECT_EQ(h.window->grid().selectedView(), second);

  // A right press on another camera opens the camera menu and keeps the selection; the menu's
  // "Disconnect" acts on the selected camera, not on the one under the pointer.
  QStringList menuItems;
  // Queued before the right press so it runs while the camera menu is up. If no popup is active it
  // returns early, and the Disconnect expectation then fails and prints the captions it recorded.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) {
      menuItems << a->text();
      // Triggering Disconnect here shows which camera it acts on. Engine 1, the selected one, goes
      // Down, while engine 2, under the pointer, keeps previewing.
      if (a->text() == QStringLiteral("Disconnect")) a->trigger();
    }
    // Closing the menu lets the right press finish so the test can continue.
    menu->close();
  });
  QTest::mousePress(third, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(third, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_TRUE(menuItems.contains(QStringLiteral("Disconnect"))) << menuItems.join(u'|').toStdString();
  EXPECT_EQ(h.core->state().SelCamIndex, 1);
  EXPECT_EQ(h.window->grid().selectedView(), second);
  EXPECT_EQ(h.engine(1).CurrentState(), qv::CameraEngine::State::Down);
  EXPECT_EQ(h.engine(2).CurrentState(), qv::CameraEngine::State::Previewing);
}

// --- keys -------------------------------------------------------------------------------------

class KeyHandling : public ::testing::Test {
protected:
  // The order matters. The line edit must exist, have focus and have its cursor at 3 before any
  // key arrives, so a moved cursor would show that the edit got an arrow. Selecting camera 1 makes
  // the arrows one-camera moves.
  void SetUp() override {
    ASSERT_TRUE(h.started);
    h.window->ptz().setCalls(&calls);
    // The toolbar is its parent, so the window deletes it. It stands for any focused control
    // inside the main window.
    edit = new QLineEdit(QStringLiteral("abc"), h.window->mainToolBar());
    h.window->mainToolBar()->addWidget(edit);
    h.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
    h.window->activateWindow();
    edit->setFocus();
    edit->setCursorPosition(3);
    h.window->selection().select(1);
  }

  // Two cameras side by side in a 2 x 1 grid. SetUp selects camera 1.
  MainWindowHarness h{2, 2, 1};
  RecordingPtzCalls calls;
  QLineEdit* edit = nullptr;
};

TEST_F(KeyHandling, ArrowsReachTheWindowBeforeTheFocusedControl) {
  const struct {
    Qt::Key key;
    const char* start;
  } table[] = {{Qt::Key_Up, "start Tilt 1 0.5 300"},
               {Qt::Key_Down, "start Tilt 0 0.5 300"},
               {Qt::Key_Right, "start Pan 1 0.5 300"},
               {Qt::Key_Left, "start Pan 0 0.5 300"}};
  // For each row, the press sets the PTZ-busy flag on the selected camera only. The release clears
  // the flag, sends the stops and stamps PossibleFalseAlertDateTime. The stamp is cleared between
  // press and release, so a set value must come from the release.
  for (const auto& row : table) {
    calls.calls.clear();
    QTest::keyPress(edit, row.key);
    EXPECT_TRUE(h.camera(1).PTZCommandIsSendingNow);
    EXPECT_FALSE(h.camera(0).PTZCommandIsSendingNow);
    h.camera(1).PossibleFalseAlertDateTime = qv::TDateTime();
    QTest::keyRelease(edit, row.key);
    // Expected order: the row's start, then stop Tilt, stop Pan and stop Zoom, whichever axis
    // moved.
    EXPECT_EQ(calls.calls, (QStringList{QString::fromLatin1(row.start), QStringLiteral("stop Tilt"),
                                        QStringLiteral("stop Pan"), QStringLiteral("stop Zoom")}));
    EXPECT_FALSE(h.camera(1).PTZCommandIsSendingNow);
    EXPECT_NE(h.camera(1).PossibleFalseAlertDateTime, qv::TDateTime());
  }
  // The line edit never saw the arrows: its cursor stayed at the end.
  EXPECT_EQ(edit->cursorPosition(), 3);
}

// Left and Right in an open menu move to the neighbouring menu: an open menu hands them to the
// menu bar, which belongs to the main window but must keep them (no camera pan, no "Please
// select camera." box).
TEST_F(KeyHandling, ArrowsOfTheMenuBarAreNotCameraMoves) {
  QMenuBar* bar = h.window->menuBar();
  ASSERT_NE(bar, nullptr);
  QAction* file = bar->actions().value(0);
  ASSERT_NE(file, nullptr);
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
    calls.calls.clear();
    // Opens the File menu by clicking its caption, so the arrows go to a real popup.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    QWidget* open = QApplication::activePopupWidget();
    ASSERT_NE(open, nullptr) << "the File menu did not open";
    // The key goes to the open popup, which hands Left and Right to the menu bar. The bar must
    // keep them and not turn them into pan moves for camera 1.
    QTest::keyPress(open, key);
    QTest::keyRelease(open, key);
    EXPECT_TRUE(calls.calls.isEmpty()) << calls.calls.join(u'|').toStdString();
    EXPECT_FALSE(h.camera(1).PTZCommandIsSendingNow);
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
}

TEST_F(KeyHandling, EnterShowsTheSelectedCameraFullScreenAndEscapeRestoresTheFrame) {
  qv::CameraView* view = h.window->viewOf(h.camera(1));
  // Return on the focused edit, with camera 1 selected, throws that camera full screen and stamps
  // it.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(view->isFullScreenDisplay());
  EXPECT_NE(h.camera(1).PossibleFalseAlertDateTime, qv::TDateTime());
  // Leaves full screen so the next part starts from the framed grid.
  view->leaveFullScreen();

  edit->setFocus();
  // ShowOnlyCameras hides the toolbar and the menu bar. Escape then goes to the grid's focus
  // widget if it has one, otherwise to the window.
  h.window->ShowOnlyCameras();
  EXPECT_FALSE(h.window->mainToolBar()->isVisible());
  EXPECT_FALSE(h.window->menuBar()->isVisible());
  QTest::keyClick(h.window->grid().focusWidget() ? h.window->grid().focusWidget() : h.window.get(),
                  Qt::Key_Escape);
  EXPECT_FALSE(h.window->onlyCamerasShown());
  EXPECT_TRUE(h.window->menuBar()->isVisible());
  EXPECT_TRUE(h.window->mainToolBar()->isVisible());
}

// The press that answers a message box must not act again when its release lands on the
// window: ENTER would throw the selected camera full screen, ESC would restore the frame.
TEST_F(KeyHandling, EnterAndEscapeActOnlyWhenTheirPressReachedTheWindow) {
  qv::CameraView* view = h.window->viewOf(h.camera(1));
  h.window->ShowOnlyCameras();
  // For each key, the press closes the box: Yes is the default button for Return and Enter, and No
  // is the escape button. Only the release reaches the window, through the edit. The window must
  // ignore a release whose press it never saw.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Sure?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Sent to the box's focused button when there is one, so the box handles the press as a user's
    // key would.
    QTest::keyPress(box.focusWidget() ? box.focusWidget() : &box, key);
    EXPECT_FALSE(box.isVisible()) << "the box took the press";
    QTest::keyRelease(edit, key);
    EXPECT_FALSE(view->isFullScreenDisplay());
    EXPECT_TRUE(h.window->onlyCamerasShown());
  }
  // Pressed and released on the window: both act.
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(h.window->onlyCamerasShown());
  // Escape has restored the frame above. Return now shows camera 1 full screen, so both keys still
  // act when their press and release both reach the window.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(view->isFullScreenDisplay());
  view->leaveFullScreen();
}

TEST_F(KeyHandling, EscapeOnTheFullScreenDisplayStampsTheCameraAndRestoresTheFrame) {
  qv::CameraView* view = h.window->viewOf(h.camera(1));
  h.window->ShowOnlyCameras();
  h.window->FullScreen();
  ASSERT_TRUE(view->isFullScreenDisplay());
  // The ESC routing below assumes the display is on monitor 0, and this assertion guards that.
  ASSERT_EQ(view->displayMonitor(), 0);
  // Moving the manual clock 60 s makes the expected stamp differ from any earlier one, so the
  // equality proves the ESC set it.
  h.clock.advanceSecs(60);
  const qv::TDateTime escapeTime = h.clock.now();
  // Monitor 0: the display has the keyboard, so the ESC goes to it, not to the main window.
  QWidget* display = view->fullScreenWindow();
  QTest::keyClick(display, Qt::Key_Escape);
  // Pending events are processed before the checks, so any posted part of the restore has run.
  QCoreApplication::processEvents();
  EXPECT_FALSE(view->isFullScreenDisplay());
  EXPECT_EQ(h.camera(1).PossibleFalseAlertDateTime, escapeTime);
  EXPECT_FALSE(h.window->onlyCamerasShown());
  EXPECT_FALSE(h.window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(h.window->menuBar()->isVisible());
  EXPECT_TRUE(h.window->mainToolBar()->isVisible());
}

// A held arrow key repeats its press about every 30 ms; the camera gets a new move only when
// half of the last one's 300 ms has run out, and the release stops at once.
TEST_F(KeyHandling, HeldArrowSendsEqualMovesOnlyWhenTheLastRunsOut) {
  // Sends the key event straight to the edit with the autorepeat flag set by the caller, as a held
  // key would produce.
  auto press = [&](Qt::Key key, bool repeat) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QCoreApplication::sendEvent(edit, &e);
  };
  const QString right = QStringLiteral("start Pan 1 0.5 300");
  const QString up = QStringLiteral("start Tilt 1 0.5 300");
  press(Qt::Key_Right, false);
  // Ten repeats 30 ms apart cover 300 ms of manual clock. A new move is due 150 ms after the last,
  // so moves go out at 0, after the fifth repeat (150 ms) and after the tenth (300 ms).
  for (int i = 0; i < 10; ++i) {
    h.clock.advanceMSecs(30);
    press(Qt::Key_Right, true);
  }
  // Sent at 0, 150 and 300 ms.
  EXPECT_EQ(calls.calls, (QStringList{right, right, right}));
  // Another direction goes out at once.
  press(Qt::Key_Up, false);
  // A change of direction is not held back by the 150 ms gap: the fourth call is the up move.
  EXPECT_EQ(calls.calls.size(), 4);
  EXPECT_EQ(calls.calls.last(), up);
  // The release stops all three axes, so calls 4 to 6 are the stops and the list holds 7 entries
  // before the next press.
  QTest::keyRelease(edit, Qt::Key_Up);
  EXPECT_EQ(calls.calls.mid(4), (QStringList{QStringLiteral("stop Tilt"), QStringLiteral("stop Pan"),
                                             QStringLiteral("stop Zoom")}));
  // After the stop the same move is sent again right away.
  press(Qt::Key_Up, false);
  EXPECT_EQ(calls.calls.last(), up);
  // 3 right moves, 1 up move, 3 stops and the new up move make 8 calls. The stop reset the gap, so
  // the repeat of the same move was not held back.
  EXPECT_EQ(calls.calls.size(), 8);
  QTest::keyRelease(edit, Qt::Key_Up);
}

// One camera in a 1 x 1 grid. The selection rule picks it, so the pad acts on camera 0 without an
// explicit select.
TEST(ZoomPad, StepsInAndNeverBelowUnzoomed) {
  MainWindowHarness h(1, 1, 1);
  ASSERT_TRUE(h.started);
  RecordingPtzCalls calls;
  h.window->ptz().setCalls(&calls);
  // An out-press and one tick take the coefficient from kUnzoomed to 1000. An in-press and three
  // ticks reach 1300, so each tick moves it by 100.
  h.window->ptz().zoomPressed(false);
  h.window->ptz().zoomTick();
  EXPECT_EQ(calls.zoom, 1000);
  h.window->ptz().zoomReleased();
  h.window->ptz().zoomPressed(true);
  for (int i = 0; i < 3; ++i) h.window->ptz().zoomTick();
  EXPECT_EQ(calls.zoom, 1300);
  EXPECT_TRUE(h.camera(0).PTZCommandIsSendingNow);
  h.window->ptz().zoomReleased();
  EXPECT_FALSE(h.camera(0).PTZCommandIsSendingNow);
  // The release also disables the runtime's ZoomTimer, so no more ticks arrive on their own.
  EXPECT_FALSE(h.runtime(0).ZoomTimer.Enabled());
  h.window->ptz().zoomPressed(false);
  // Five out-steps from 1300 would reach 800, but the coefficient stops at 1000, the unzoomed
  // floor.
  for (int i = 0; i < 5; ++i) h.window->ptz().zoomTick();
  EXPECT_EQ(calls.zoom, 1000);
  h.window->ptz().zoomReleased();
}

// --- live sound -----------------------------------------------------------------------------

TEST(SoundSwitch, SwitchesTheSelectedEngineAndTheCaptionFollowsIt) {
  MainWindowHarness h(2);
  ASSERT_TRUE(h.started);
  // The caption follows the selected camera's audio state: "Turn on sound" while it is off.
  QAction* item = h.window->action("actSound");
  h.window->selection().select(1);
  ASSERT_EQ(item->text(), QStringLiteral("Turn on sound"));
  // Turning sound on reconnects engine 1, and the check below sees it previewing again.
  item->trigger();
  EXPECT_TRUE(h.engine(1).AudioRendering());
  EXPECT_FALSE(h.engine(0).AudioRendering());
  EXPECT_EQ(item->text(), QStringLiteral("Turn off sound"));
  // Reconnected: previewing again.
  EXPECT_EQ(h.engine(1).CurrentState(), qv::CameraEngine::State::Previewing);

  // The caption follows the selection: camera 0 plays nothing.
  h.window->selection().select(0);
  EXPECT_EQ(item->text(), QStringLiteral("Turn on sound"));
  h.window->selection().select(1);
  EXPECT_EQ(item->text(), QStringLiteral("Turn off sound"));

  // From the camera menu, off again.
  std::unique_ptr<QMenu> menu = h.window->makeCameraContextMenu();
  // The camera menu has an item with the same caption, and it turns the selected camera's sound
  // off.
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Turn off sound")) a->trigger();
  EXPECT_FALSE(h.engine(1).AudioRendering());
  EXPECT_EQ(item->text(), QStringLiteral("Turn on sound"));

  // While the camera records nothing changes.
  h.engine(1).recording = true;
  // While the fake engine reports that it is recording, the trigger changes nothing: sound stays
  // off and the caption stays the same.
  item->trigger();
  EXPECT_FALSE(h.engine(1).AudioRendering());
  EXPECT_EQ(item->text(), QStringLiteral("Turn on sound"));
}

// --- removal ----------------------------------------------------------------------------------

TEST(RemoveCamera, WaitsForABusyTimerThenRemovesAndWritesTheCameraFile) {
  // Cam0 at (0,0), Cam1 at (1,0), Cam2 at (0,1) in the default 2 x 2 grid.
  MainWindowHarness h(3);
  ASSERT_TRUE(h.started);
  h.window->selection().select(1);
  qv::CameraRuntime& busy = h.runtime(1);
  // Setting Tag marks the video timer's handler as still running. Removal must wait until it
  // clears.
  busy.Video_Timer.Tag = true;  // a handler still running
  int countWhileBusy = -1;
  // Runs only if RemoveSelected spins the event loop while it waits. It records the camera count,
  // then clears Tag so the removal can finish. Without that wait, countWhileBusy stays -1.
  QTimer::singleShot(150, [&] {
    countWhileBusy = h.core->cameras().count();
    busy.Video_Timer.Tag = false;
  });
  // One yes answer for the confirmation question.
  h.prompt.answers = {true};
  h.window->RemoveSelected();

  EXPECT_EQ(countWhileBusy, 3) << "the camera stayed until its timer was idle";
  ASSERT_EQ(h.core->cameras().count(), 2);
  EXPECT_EQ(h.camera(0).CustomTitle, QStringLiteral("Cam0"));
  EXPECT_EQ(h.camera(1).CustomTitle, QStringLiteral("Cam2"));
  EXPECT_EQ(h.core->state().SelCamIndex, -1);
  EXPECT_EQ(h.window->grid().views().size(), 2);
  EXPECT_EQ(h.prompt.questions.value(0), QStringLiteral("Remove camera Cam1?"));
  // The removed camera's cell stays empty; cameras.dat holds the two others in their cells.
  EXPECT_EQ(h.window->grid().viewAt(1, 0), nullptr);
  // Reads back the file the store wrote and decodes it with an empty second argument.
  QFile f(h.core->cameraStore()->camerasFilePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const qv::CamerasDecodeResult stored = qv::decodeCamerasFile(f.readAll(), QString());
  ASSERT_EQ(stored.cameras.size(), 2u);
  // Cam2 keeps column 0 and row 1, and the grid keeps 2 columns, so removal leaves the other
  // cameras in their cells.
  EXPECT_EQ(stored.cameras[1].settings.CustomTitle, QStringLiteral("Cam2"));
  EXPECT_EQ(stored.cameras[1].gridColumn, 0);
  EXPECT_EQ(stored.cameras[1].gridRow, 1);
  EXPECT_EQ(stored.grid.columns, 2);
}

// With one camera, the rule selects it for RemoveSelected. Answering No keeps both the camera and
// that selection at index 0.
TEST(RemoveCamera, NoKeepsTheCameraAndTheSelectionTheRuleMade) {
  MainWindowHarness h(1, 1, 1);
  ASSERT_TRUE(h.started);
  h.prompt.answers = {false};
  h.window->RemoveSelected();
  EXPECT_EQ(h.core->cameras().count(), 1);
  EXPECT_EQ(h.core->state().SelCamIndex, 0);
  EXPECT_NE(h.window->viewOf(h.camera(0)), nullptr);
}

// --- close request ----------------------------------------------------------------------------

TEST(CloseRequest, QuestionOnlyWhileTheTrayIconIsVisible) {
  const struct {
    bool trayVisible;
    bool answer;
    bool expectQuestion;
    bool expectClosed;
  } table[] = {{true, true, true, false}, {true, false, true, true}, {false, true, false, true}};
  // A fresh harness for each row, because the close ends that window. Rows: tray shown and Yes
  // minimizes, tray shown and No closes, no tray closes without asking.
  for (const auto& row : table) {
    MainWindowHarness h(1, 1, 1);
    ASSERT_TRUE(h.started);
    h.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
    if (row.trayVisible) h.window->tray().show();
    QSignalSpy closed(h.window.get(), &qv::TMainForm::closed);
    h.prompt.answers = {row.answer};
    h.window->close();
    // A question is asked only when the tray icon is visible.
    EXPECT_EQ(!h.prompt.questions.isEmpty(), row.expectQuestion);
    if (row.expectQuestion) {
      EXPECT_TRUE(h.prompt.questions.first().startsWith(QStringLiteral("Minimize application to tray?\n")));
    }
    EXPECT_EQ(closed.count(), row.expectClosed ? 1 : 0);
    // The window is hidden in every row, whether it was minimized to the tray or closed.
    EXPECT_EQ(h.window->isVisible(), false);
    if (!row.expectClosed) {
      EXPECT_TRUE(h.window->tray().isVisible());
      // When minimized, the tray shows a balloon with this title.
      EXPECT_EQ(h.window->tray().lastBalloon().title, QStringLiteral("Quorvex is here"));
    }
  }
}

TEST(CloseRequest, ExitAsksNothingEvenWithTheTrayIcon) {
  MainWindowHarness h(1, 1, 1);
  ASSERT_TRUE(h.started);
  h.window->show();
  h.window->tray().show();
  QSignalSpy closed(h.window.get(), &qv::TMainForm::closed);
  h.window->Exit();
  EXPECT_TRUE(h.prompt.questions.isEmpty());
  EXPECT_EQ(closed.count(), 1);
  // quitAtOnce makes the harness destructor skip shutdown and only detach. The test does those
  // steps itself below.
  EXPECT_TRUE(h.window->quitAtOnce());
  // The program then frees the core without the shutdown steps: no camera file is written.
  const QString camerasFile = h.core->cameraStore()->camerasFilePath();
  // Detaching and then resetting follows the destructor's quitAtOnce path. After this the
  // destructor finds a null core and skips both branches.
  h.window->detachCore();
  h.core.reset();
  // No shutdown ran, so the store never wrote its cameras file, and the grid has dropped every
  // view.
  EXPECT_FALSE(QFile::exists(camerasFile));
  EXPECT_TRUE(h.window->grid().views().isEmpty());
}

// --- window position --------------------------------------------------------------------------

TEST(WindowPosition, RoundTripAndMaximizedWithoutStoredPosition) {
  // No cameras are needed. This harness stored no position before, so the window starts maximized.
  MainWindowHarness h(0);
  ASSERT_TRUE(h.started);
  // Nothing stored yet: the window starts maximized.
  EXPECT_TRUE(h.window->windowState() & Qt::WindowMaximized);
  // Leaves the maximized state so the explicit geometry below is the one saved, with maximized
  // false.
  h.window->setWindowState(Qt::WindowNoState);
  h.window->setGeometry(QRect(40, 50, 700, 500));
  h.window->saveWindowPosition();
  qv::WindowPosition stored;
  ASSERT_TRUE(qv::UserRegistry(QStringLiteral("Quorvex")).readWindowPosition(stored));
  EXPECT_EQ(QRect(stored.left, stored.top, stored.width, stored.height), QRect(40, 50, 700, 500));
  EXPECT_FALSE(stored.maximized);

  // A separate widget reads the stored placement back under the same name, as a later start would.
  QWidget other;
  EXPECT_TRUE(qv::restoreWindowPlacement(other, QStringLiteral("Quorvex")));
  EXPECT_EQ(other.geometry(), QRect(40, 50, 700, 500));
  EXPECT_FALSE(other.windowState() & Qt::WindowMaximized);
}

// Every way out writes the window's bounds: the close request, "Exit", the tray's "Close" and
// the language restart (the last three skip everything else).
TEST(WindowPosition, EveryWayOutWritesIt) {
  enum class Way { CloseRequest, Exit, TrayClose, LanguageRestart };
  for (const Way way : {Way::CloseRequest, Way::Exit, Way::TrayClose, Way::LanguageRestart}) {
    SCOPED_TRACE(int(way));
    // The two-language setup gives LanguageRestart an English item to pick. The other ways share
    // it so every iteration starts the same.
    MainWindowHarness h(1, 1, 1, prepareTwoLanguages);
    ASSERT_TRUE(h.started);
    // The relauncher reports success, so the language restart goes on to close this window.
    h.window->setRelauncher([] { return true; });
    h.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
    h.window->setWindowState(Qt::WindowNoState);
    // 30 + 10 * way gives each way its own left edge (30, 40, 50, 60), so one iteration's stored
    // value cannot pass for another's.
    h.window->setGeometry(QRect(30 + 10 * int(way), 40, 640, 480));
    // The geometry actually applied is compared, not the rectangle that was requested.
    const QRect shown = h.window->geometry();
    qv::WindowPosition before;
    // Each harness has a new config folder, so nothing is stored before the way out.
    ASSERT_FALSE(qv::UserRegistry(QStringLiteral("Quorvex")).readWindowPosition(before));
    QSignalSpy closed(h.window.get(), &qv::TMainForm::closed);
    switch (way) {
      case Way::CloseRequest: h.window->close(); break;
      case Way::Exit: h.window->action("actExit")->trigger(); break;
      // Emits the tray's close signal directly.
      case Way::TrayClose: emit h.window->tray().closeRequested(); break;
      case Way::LanguageRestart:
        // The switch asks one question, and yes confirms the restart.
        h.prompt.answers = {true};
        ASSERT_NE(languageItem(*h.window, QStringLiteral("English")), nullptr);
        languageItem(*h.window, QStringLiteral("English"))->trigger();
        break;
    }
    EXPECT_EQ(closed.count(), 1);
    qv::WindowPosition stored;
    ASSERT_TRUE(qv::UserRegistry(QStringLiteral("Quorvex")).readWindowPosition(stored));
    EXPECT_EQ(QRect(stored.left, stored.top, stored.width, stored.height), shown);
    EXPECT_FALSE(stored.maximized);
  }
}

// The language restart ends this instance only once the new one has started; otherwise the
// user is told and keeps the running program.
TEST(LanguageRestart, ClosesOnlyWhenTheNewInstanceStarted) {
  // starts = false means the relaunch fails. starts = true means the new instance started.
  for (const bool starts : {false, true}) {
    SCOPED_TRACE(starts);
    MainWindowHarness h(1, 1, 1, prepareTwoLanguages);
    ASSERT_TRUE(h.started);
    int launches = 0;
    h.window->setRelauncher([&] {
      ++launches;
      return starts;
    });
    h.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
    QSignalSpy closed(h.window.get(), &qv::TMainForm::closed);
    h.prompt.answers = {true};
    languageItem(*h.window, QStringLiteral("English"))->trigger();
    EXPECT_EQ(launches, 1);
    // The setting switches to 0 (English, listed first) in both cases, whatever the relaunch
    // returns.
    EXPECT_EQ(h.core->settings().Language, 0);
    EXPECT_EQ(closed.count(), starts ? 1 : 0);
    EXPECT_EQ(h.window->quitAtOnce(), starts);
    // After a failed relaunch the window stays visible and the error text below is shown.
    EXPECT_EQ(h.window->isVisible(), !starts);
    EXPECT_EQ(h.prompt.errors.contains(
                  QStringLiteral("Could not restart the program. Please close it and start it again.")),
              !starts);
  }
}

// --- show only cameras, toolbar and log -------------------------------------------------------

TEST(ShowOnlyCameras, EscapeRestoresTheToolbarOnlyWhenShowToolbarIsChecked) {
  for (const bool toolbarChecked : {true, false}) {
    MainWindowHarness h(1, 1, 1);
    ASSERT_TRUE(h.started);
    h.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
    // Stands in for the Show Toolbar check. Escape brings the toolbar back only when it was
    // checked, while the log panel, menu bar and frame come back either way.
    h.window->setToolbarShown(toolbarChecked);
    h.window->ShowOnlyCameras();
    EXPECT_FALSE(h.window->mainToolBar()->isVisible());
    EXPECT_FALSE(h.window->logPanel()->isVisible());
    EXPECT_TRUE(h.window->windowFlags() & Qt::FramelessWindowHint);
    h.window->EscapeReleased();
    EXPECT_EQ(h.window->mainToolBar()->isVisible(), toolbarChecked);
    EXPECT_TRUE(h.window->logPanel()->isVisible());
    EXPECT_TRUE(h.window->menuBar()->isVisible());
    EXPECT_FALSE(h.window->windowFlags() & Qt::FramelessWindowHint);
  }
}

TEST(ShowMessages, TogglesThePanelAndWritesTheSetting) {
  MainWindowHarness h(0);
  ASSERT_TRUE(h.started);
  h.window->show();
  QAction* item = h.window->action("actShowMessages");
  // The messages panel starts shown in a fresh setup.
  ASSERT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(h.window->logPanel()->isVisible());
  EXPECT_FALSE(h.core->settings().LogVisible);
  qv::TGlobalSettings reread;
  // Reading the settings back from the store proves the value was written, not only changed in
  // memory.
  ASSERT_TRUE(h.core->settingsStore()->readSettings(reread));
  EXPECT_FALSE(reread.LogVisible);
}

// --- camera context menu ----------------------------------------------------------------------

TEST(CameraContextMenu, CopiesTheEditMenuWithTheHiddenItemsShownAndWorking) {
  MainWindowHarness h(1, 1, 1);
  ASSERT_TRUE(h.started);
  // The three monitoring items are hidden in the Edit menu; the copy shows them.
  h.window->UpdateControlsAccordingToUserAccount(true);
  std::unique_ptr<QMenu> copy = h.window->makeCameraContextMenu();
  QStringList captions;
  int separators = 0;
  for (QAction* a : copy->actions()) {
    EXPECT_TRUE(a->isVisible());
    if (a->isSeparator())
      ++separators;
    else
      captions << a->text().section(u'\t', 0, 0);
  }
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Remove Selected"), QStringLiteral("Edit Selected"),
                                   QStringLiteral("Refresh"), QStringLiteral("Disconnect"),
                                   QStringLiteral("Turn on sound"),
                                   QStringLiteral("Start Monitoring (Selected)"),
                                   QStringLiteral("Start Monitoring (All)"),
                                   QStringLiteral("Stop Monitoring")}));
  // Three separators among the eight items.
  EXPECT_EQ(separators, 3);
  // The hidden "Start Monitoring (Selected)" works from the copy.
  for (QAction* a : copy->actions())
    if (a->text().startsWith(QStringLiteral("Start Monitoring (Selected)"))) a->trigger();
  EXPECT_TRUE(h.runtime(0).MonitoringStarter.Enabled());

  // A standard user has no Edit menu and its commands are refused, even from a copy made
  // before the switch.
  h.window->UpdateControlsAccordingToUserAccount(false);
  EXPECT_FALSE(h.window->editMenu()->menuAction()->isVisible());
  // Disabled by hand so the effect of the next trigger can be seen.
  h.runtime(0).MonitoringStarter.setEnabled(false);
  for (QAction* a : copy->actions())
    if (a->text().startsWith(QStringLiteral("Start Monitoring (Selected)"))) a->trigger();
  // Still disabled: after the switch to a standard user, the copy's item was refused.
  EXPECT_FALSE(h.runtime(0).MonitoringStarter.Enabled());
}

// --- layouts and translation -----------------------------------------------------------------

TEST(Layouts, TooSmallIsRefusedAndAChosenLayoutIsCheckedAndKept) {
  // Five cameras in a 3 x 2 grid. A 2 x 2 grid holds only four, so that layout is refused and 3 x
  // 2 stays.
  MainWindowHarness h(5, 3, 2);
  ASSERT_TRUE(h.started);
  h.window->chooseLayout(2, 2);
  EXPECT_TRUE(h.prompt.warnings.contains(
      QStringLiteral("The number of cameras is higher than desired size of grid.")));
  EXPECT_EQ(h.core->grid().columns, 3);
  EXPECT_EQ(h.core->grid().rows, 2);
  // 3 x 3 holds 9 cells, which is enough for 5 cameras, so it is accepted.
  h.window->chooseLayout(3, 3);
  EXPECT_EQ(h.core->grid().columns, 3);
  EXPECT_EQ(h.core->grid().rows, 3);
  QStringList checked;
  for (QAction* a : h.window->layoutMenu()->layoutActions())
    if (a->isChecked()) checked << a->text();
  // Exactly one layout item is checked. With three columns, camera 3 lands at (3 % 3, 3 / 3) = (0,
  // 1).
  EXPECT_EQ(checked, QStringList{QStringLiteral("3 x 3")});
  // Views go back in list order, row by row.
  EXPECT_EQ(h.window->grid().viewAt(0, 1), h.window->viewOf(h.camera(3)));
}

// A layout chosen or a camera moved by the user is a change of the cameras: the camera file
// is then written at shutdown even when the start-up load was cut short.
TEST(Layouts, ChosenLayoutsAndMovesCountAsTheUsersChange) {
  // Loading the file's own 2 x 2 layout is not a change. Choosing 3 x 3 is.
  MainWindowHarness h(2, 2, 2);
  ASSERT_TRUE(h.started);
  qv::CameraStore* store = h.core->cameraStore();
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->changedSinceLoad());
  h.window->chooseLayout(3, 3);
  EXPECT_TRUE(store->changedSinceLoad());

  // A second harness with its own temporary folder and core, loaded the same way.
  MainWindowHarness moved(2, 2, 2);
  ASSERT_TRUE(moved.started);
  ASSERT_FALSE(moved.core->cameraStore()->changedSinceLoad());
  // Moves Cam0 to cell (1,1), which is empty because Cam1 sits at (1,0).
  moved.window->grid().moveView(moved.window->viewOf(moved.camera(0)), QPoint(1, 1));
  EXPECT_TRUE(moved.core->cameraStore()->changedSinceLoad());
}

TEST(Translation, MenusAndMessagesFollowTheStartLanguage) {
  MainWindowHarness h(0, 2, 2, prepareTwoLanguages);
  ASSERT_TRUE(h.started);
  // Setting 1 is Deutsch, the second of English and Deutsch, matching Language=de in the prepared
  // config.
  EXPECT_EQ(h.core->settings().Language, 1);
  EXPECT_EQ(h.window->findChild<QMenu*>(QStringLiteral("menuFile"))->title(), QStringLiteral("Datei"));
  EXPECT_EQ(h.window->action("actShowToolbar")->text(), QStringLiteral("Werkzeugleiste"));
  QStringList languages, checked;
  for (QAction* a : h.window->findChild<QMenu*>(QStringLiteral("menuLanguage"))->actions()) {
    languages << a->text();
    if (a->isChecked()) checked << a->text();
  }
  EXPECT_EQ(languages, (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch")}));
  EXPECT_EQ(checked, QStringList{QStringLiteral("Deutsch")});
  // With no cameras, Reconnect finds no selection and warns. The warning comes translated, and it
  // is the only one.
  h.window->Reconnect();
  EXPECT_EQ(h.prompt.warnings, QStringList{QStringLiteral("Bitte eine Kamera w\u00e4hlen.")});
}

// --- event log --------------------------------------------------------------------------------

TEST(EventLog, LinesFromAnyThreadArriveInOrder) {
  MainWindowHarness h(0);
  ASSERT_TRUE(h.started);
  // Processes events first so that log lines queued during start-up are already counted in before.
  QCoreApplication::processEvents();
  const int before = h.window->eventLog().rowCount();
  // Fifty lines from a thread other than the GUI thread. Their order must survive the crossing to
  // the widget.
  QThread* writer = QThread::create([] {
    for (int i = 0; i < 50; ++i) qv::logLine(QStringLiteral("line %1").arg(i));
  });
  writer->start();
  // Waiting for the thread first means all 50 lines were logged before the single processEvents
  // call.
  writer->wait();
  delete writer;
  QCoreApplication::processEvents();
  ASSERT_EQ(h.window->eventLog().rowCount(), before + 50);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(h.window->eventLog().rowParts(before + i).message, QStringLiteral("line %1").arg(i));
}

// A link opens only a recording or snapshot of one of the cameras, in its output folder, or a
// web page; any other file or address a line may carry is left alone.
TEST(EventLog, LinksOpenOnlyRecordingsAndWebPages) {
  MainWindowHarness h(1, 1, 1);
  ASSERT_TRUE(h.started);
  // The harness gives each camera an output folder under tmp/out through newCameraDefaults.
  const QString out = h.camera(0).recording_OutputFolderForVideosAndSnapshots;
  ASSERT_FALSE(out.isEmpty());
  auto touch = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
  };
  // Cam0 is camera 0's title, so alert and snapshot belong to it. otherTitle uses a title no
  // camera has, elsewhere lies outside the output folder, and notes lacks a recording name.
  const QString alert = out + QStringLiteral("/Cam0_alert_000001.avi");
  const QString snapshot = out + QStringLiteral("/Cam0_rec_000002.jpg");
  const QString notes = out + QStringLiteral("/notes.txt");
  const QString elsewhere = h.tmp.filePath(QStringLiteral("Cam0_alert_000003.avi"));
  const QString otherTitle = out + QStringLiteral("/Cam7_alert_000001.avi");
  const QString link = out + QStringLiteral("/Cam0_alert_000009.avi");
  for (const QString& p : {alert, snapshot, notes, elsewhere, otherTitle}) ASSERT_TRUE(touch(p)) << p.toStdString();
  // A symlink in the output folder with a recording's name that points at notes.txt. It must not
  // play.
  ASSERT_TRUE(QFile::link(notes, link));

  // A camera's recording opens in the media player with its row selected; a web page in the
  // browser; anything else nowhere.
  const struct {
    QString link;
    QString opened;  // handed to the desktop; empty: nothing
    QString played;  // selected in the media player; empty: the player stays shut
  } table[] = {
      {alert, {}, alert},
      {QStringLiteral(" ") + snapshot + QStringLiteral(" "), {}, snapshot},
      {notes, {}, {}},
      {elsewhere, {}, {}},
      {otherTitle, {}, {}},
      {link, {}, {}},
      {out + QStringLiteral("/../out/Cam0_alert_000001.avi"), {}, alert},
      {QStringLiteral("http://127.0.0.1:8099/"), QStringLiteral("http://127.0.0.1:8099/"), {}},
      {QStringLiteral("https://127.0.0.1:8443/x"), QStringLiteral("https://127.0.0.1:8443/x"), {}},
      {QUrl::fromLocalFile(notes).toString(), {}, {}},
      {QStringLiteral("mailto:someone@127.0.0.1"), {}, {}},
      {QStringLiteral("javascript:alert(1)"), {}, {}},
      {QString(), {}, {}},
  };
  // In the table, the space-padded snapshot still plays and the "/../out/" path reaches alert. The
  // symlink, the file URL and the mailto and javascript links open nothing, and an empty link does
  // nothing.
  for (const auto& row : table) {
    SCOPED_TRACE(row.link.toStdString());
    // A new recorder for each row, set up for five schemes. It collects every URL handed over for
    // them.
    qvtest::UrlRecorder recorder({QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                                  QStringLiteral("mailto"), QStringLiteral("javascript")});
    h.window->openLogLink(row.link);
    if (row.opened.isEmpty()) {
      EXPECT_TRUE(recorder.opened.isEmpty()) << recorder.opened.value(0).toString().toStdString();
    } else {
      ASSERT_EQ(recorder.opened.size(), 1);
      EXPECT_EQ(recorder.opened[0].toString(), row.opened);
    }
    qv::TPlayerForm* player = h.window->playerForm();
    // A player that was never created counts as not shown.
    const bool shown = player && player->isVisible();
    EXPECT_EQ(shown, !row.played.isEmpty());
    if (shown) {
      // The player's selected row must be the linked file. Paths are compared canonically because
      // the link may spell the same file differently.
      const int selected = player->fileGrid()->currentRow();
      ASSERT_GE(selected, 0);
      ASSERT_LT(selected, int(player->shownFiles().size()));
      EXPECT_EQ(QFileInfo(player->shownFiles()[size_t(selected)].FileName).canonicalFilePath(),
                QFileInfo(row.played).canonicalFilePath());
      // Closed so the next row starts with the player shut.
      player->close();
    }
  }
  // No row may raise an error: refused links are left alone without a message.
  EXPECT_TRUE(h.prompt.errors.isEmpty()) << h.prompt.errors.join(u'|').toStdString();
}

TEST(EventLog, MissingRecordingIsReported) {
  MainWindowHarness h(0);
  ASSERT_TRUE(h.started);
  // A path that does not exist, with no cameras configured. It gets a single error starting with
  // the fixed text below.
  h.window->openLogLink(h.tmp.filePath(QStringLiteral("gone_alert_000001.avi")));
  ASSERT_EQ(h.prompt.errors.size(), 1);
  EXPECT_TRUE(h.prompt.errors.first().startsWith(QStringLiteral("Cannot play: file does not exist:\n")));
}

}  // namespace
