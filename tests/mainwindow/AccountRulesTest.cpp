// What a standard user can reach in the main window, however they try (menu item, toolbar
// button, keyboard shortcut, right click on a camera), compared with the administrator; and
// "Switch User" through the real login dialog, which flips the visible controls both ways.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "MainWindowHarness.h"
#include "UrlRecorder.h"
#include "camera/runtime/CameraRuntime.h"
#include "core/startup/Branding.h"
#include "camera/runtime/MonitoringCommands.h"
#include "mainwindow/CameraSelection.h"
#include "platform/UserRegistry.h"
#include "ui/grid/CameraView.h"
#include "ui/grid/TAdvancedGridPanel.h"
#include "program/update/UpdateService.h"
#include "ui/login/TLoginForm.h"
#include "ui/update/UpdateController.h"

namespace {

// Turns the event loop until `done` or 15 s have passed.
bool spinUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 15000) QTest::qWait(10);
  return done();
}


using qvtest::MainWindowHarness;

// Notes every modal window and pop-up menu that opens while it lives, then closes it, so a
// command that opens one returns. `take` may handle a modal window itself (returns true).
class WindowWatcher {
public:
  WindowWatcher() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    m_timer.start();
  }

  QStringList seen;
  std::function<bool(QWidget*)> take;

  // Also for windows that open without a loop of their own (a modal window that is only shown).
  void tick() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      note(popup, QStringLiteral("popup:"));
      popup->close();
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    note(modal, QStringLiteral("modal:"));
    if (take && take(modal)) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  }
private:
  void note(QWidget* w, const QString& kind) {
    if (m_noted.contains(w)) return;
    m_noted.insert(w);
    seen << kind + QString::fromLatin1(w->metaObject()->className());
  }

  QTimer m_timer;
  QSet<QWidget*> m_noted;
};

// What the user could tell about the cameras: monitoring, its timer, recording.
QString camerasState(MainWindowHarness& h) {
  QStringList parts;
  for (int i = 0; i < h.core->cameras().count(); ++i) {
    qv::CameraRuntime& r = h.runtime(i);
    const qv::CameraEngine* engine = r.Grabber();
    parts << QStringLiteral("cam%1 timer=%2 detector=%6 monitoring=%3 recording=%4 engine=%5")
                 .arg(i)
                 .arg(r.MonitoringStarter.Enabled())
                 .arg(r.MonitoringScheduledNow())
                 .arg(r.IsRecording())
                 .arg(engine ? int(engine->CurrentState()) : -1)
                 .arg(r.MotionDetectorEnabled());
  }
  // The captions of the toolbar buttons follow the selected camera.
  parts << h.window->action("tbMonitoring")->text() << h.window->action("tbRecord")->text();
  return parts.join(u';');
}

void showActive(MainWindowHarness& h) {
  h.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
  h.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
}

void pressKeys(MainWindowHarness& h, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // To whatever has the keyboard in the window, as a typed key would go.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : h.window.get();
  QTest::keyClick(target, key, modifiers);
}

struct CommandCase {
  const char* name;
  std::function<void(MainWindowHarness&)> prepare;  // may be empty
  std::function<void(MainWindowHarness&)> reach;
  const char* administratorSees;  // a part of one event the administrator must cause
  bool standardToo;               // the standard user may do it as well
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

void startAll(MainWindowHarness& h) {
  h.core->commands().startMonitoringAll(qv::MonitoringCommands::RightNow);
}

void trigger(MainWindowHarness& h, const char* action) {
  QAction* a = h.window->action(action);
  ASSERT_NE(a, nullptr) << action;
  a->trigger();
}

const CommandCase kCommands[] = {
    // Refused to a standard user.
    {"File > New Camera...", {}, [](auto& h) { trigger(h, "actNewCamera"); }, "modal:", false},
    {"File > Import", {}, [](auto& h) { trigger(h, "actImport"); }, "modal:QFileDialog", false},
    {"File > Export", {}, [](auto& h) { trigger(h, "actExport"); }, "modal:QFileDialog", false},
    {"Ctrl+M", {}, [](auto& h) { pressKeys(h, Qt::Key_M, Qt::ControlModifier); }, "cameras:", false},
    {"Ctrl+Alt+M", {},
     [](auto& h) { pressKeys(h, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier); }, "cameras:", false},
    {"Ctrl+S", startAll, [](auto& h) { pressKeys(h, Qt::Key_S, Qt::ControlModifier); }, "cameras:", false},
    {"Ctrl+T (Minimize to Tray)", {}, [](auto& h) { pressKeys(h, Qt::Key_T, Qt::ControlModifier); },
     "window hidden", false},
    {"toolbar Add Camera", {}, [](auto& h) { trigger(h, "tbAddCamera"); }, "modal:", false},
    {"toolbar Remove Selected", {}, [](auto& h) { trigger(h, "tbRemove"); }, "question:Remove camera Cam0?",
     false},
    {"toolbar Edit Selected", {}, [](auto& h) { trigger(h, "tbEdit"); }, "modal:", false},
    {"toolbar Start Monitoring", {}, [](auto& h) { trigger(h, "tbMonitoring"); }, "cameras:", false},
    {"toolbar Start Recording", {}, [](auto& h) { trigger(h, "tbRecord"); }, "cameras:", false},
    {"toolbar Web Access", {}, [](auto& h) { trigger(h, "tbWebAccess"); }, "question:Cannot connect", false},
    {"toolbar General Settings", {}, [](auto& h) { trigger(h, "tbGeneralSettings"); }, "modal:", false},
    {"Edit > Remove Selected", {}, [](auto& h) { trigger(h, "actRemove"); }, "question:Remove camera",
     false},
    {"Edit > Disconnect", {}, [](auto& h) { trigger(h, "actConnect"); }, "cameras:", false},
    {"Help > Home Page", {}, [](auto& h) { trigger(h, "actHomePage"); }, "url:https:", false},
    {"Help > Support", {}, [](auto& h) { trigger(h, "actSupport"); }, "url:mailto:", false},
    {"Help > Check for Update", {},
     [](auto& h) {
       // After the silent check of the first showing, a check against an address where nothing
       // answers: the administrator is told, a standard user starts no check at all.
       qv::UpdateService& updates = h.window->updater().service();
       spinUntil([&] { return !updates.busy(); });
       updates.setProduct(QStringLiteral("https://127.0.0.1:9/version.html"), QStringLiteral("4.7"));
       trigger(h, "actCheckForUpdate");
       spinUntil([&] { return !updates.busy(); });
     },
     "error:Cannot download data from the server!", false},
    {"right click on a camera", {},
     [](auto& h) {
       qv::CameraView* view = h.window->viewOf(h.camera(1));
       ASSERT_NE(view, nullptr);
       QTest::mousePress(view, Qt::RightButton, {}, QPoint(10, 10));
       QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(10, 10));
     },
     "popup:QMenu", false},
    // Left to a standard user: watching.
    {"toolbar Media Player", {}, [](auto& h) { trigger(h, "tbMediaPlayer"); }, "modal:qv::TPlayerForm",
     true},
    {"File > Switch User", {}, [](auto& h) { trigger(h, "actSwitchUser"); }, "modal:qv::TLoginForm", true},
    {"Enter (full screen)", {}, [](auto& h) { pressKeys(h, Qt::Key_Return, {}); }, "full screen", true},
};

class CommandRights : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandRights, StandardUserIsRefusedInsideTheCommandAdministratorIsNot) {
  const CommandCase& c = GetParam();
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
  for (const bool administrator : {true, false}) {
    SCOPED_TRACE(administrator ? "administrator" : "standard user");
    MainWindowHarness h(2, 2, 1);
    ASSERT_TRUE(h.started);
    qvtest::UrlRecorder urls({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")});
    showActive(h);
    h.window->UpdateControlsAccordingToUserAccount(administrator);
    ASSERT_EQ(h.window->isAdminSession(), administrator);
    h.window->selection().select(0);
    if (c.prepare) c.prepare(h);
    QCoreApplication::processEvents();
    const QString before = camerasState(h);
    h.prompt.questions.clear();
    h.prompt.errors.clear();
    h.prompt.warnings.clear();
    h.prompt.infos.clear();

    QStringList events;
    {
      WindowWatcher watcher;
      c.reach(h);
      QCoreApplication::processEvents();
      watcher.tick();
      events = watcher.seen;
    }
    for (const QString& q : h.prompt.questions) events << QStringLiteral("question:") + q;
    for (const QString& e : h.prompt.errors) events << QStringLiteral("error:") + e;
    for (const QString& w : h.prompt.warnings) events << QStringLiteral("warning:") + w;
    for (const QString& i : h.prompt.infos) events << QStringLiteral("info:") + i;
    for (const QUrl& u : urls.opened) events << QStringLiteral("url:") + u.toString();
    const QString after = camerasState(h);
    if (after != before) events << QStringLiteral("cameras: ") + before + QStringLiteral(" -> ") + after;
    if (!h.window->isVisible()) events << QStringLiteral("window hidden");
    for (qv::CameraView* view : h.window->grid().views())
      if (view->isFullScreenDisplay()) events << QStringLiteral("full screen");

    const QString all = events.join(u'|');
    if (administrator || c.standardToo)
      EXPECT_TRUE(all.contains(QString::fromLatin1(c.administratorSees))) << all.toStdString();
    else
      EXPECT_TRUE(events.isEmpty()) << all.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, CommandRights, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// --- Switch User through the login dialog -----------------------------------------------------

// Whether the user sees `action` on the toolbar.
bool onToolbar(MainWindowHarness& h, const char* action) {
  QWidget* button = h.window->mainToolBar()->widgetForAction(h.window->action(action));
  return button && button->isVisible() && button->width() > 0;
}

// Whether the menu bar shows `menu`'s title.
bool onMenuBar(MainWindowHarness& h, QMenu* menu) {
  return !h.window->menuBar()->actionGeometry(menu->menuAction()).isEmpty();
}

QMenu* menuNamed(MainWindowHarness& h, const char* name) {
  return h.window->findChild<QMenu*>(QString::fromLatin1(name));
}

// What a user sees of the administrator's controls: one letter per control, upper case when shown.
QString administratorControls(MainWindowHarness& h) {
  QString s;
  for (const char* tb : {"tbAddCamera", "tbRemove", "tbEdit", "tbMonitoring", "tbRecord",
                         "tbWebAccess", "tbGeneralSettings"})
    s += onToolbar(h, tb) ? u'T' : u't';
  s += onMenuBar(h, menuNamed(h, "menuEdit")) ? u'E' : u'e';
  s += onMenuBar(h, menuNamed(h, "menuView")) ? u'V' : u'v';
  for (const char* item : {"actNewCamera", "actHomePage", "actSupport", "actCheckForUpdate"})
    s += h.window->action(item)->isVisible() ? u'M' : u'm';
  return s;
}

// What stays for everybody.
QString commonControls(MainWindowHarness& h) {
  QString s;
  for (const char* tb : {"tbReconnect", "tbFullScreen", "tbLayout", "tbMediaPlayer", "tbManual"})
    s += onToolbar(h, tb) ? u'T' : u't';
  s += onMenuBar(h, menuNamed(h, "menuFile")) ? u'F' : u'f';
  s += onMenuBar(h, menuNamed(h, "menuHelp")) ? u'H' : u'h';
  for (const char* item : {"actSwitchUser", "actExit", "actManual", "actAbout"})
    s += h.window->action(item)->isVisible() ? u'M' : u'm';
  return s;
}

// "Check for Update" is there only with an update address, which a default build has not.
const QString kAllShown =
    QStringLiteral("TTTTTTTEVMMM") + (qv::builtInUpdateUrl().isEmpty() ? u'm' : u'M');
const QString kAllHidden = QStringLiteral("tttttttevmmmm");
const QString kCommonShown = QStringLiteral("TTTTTFHMMMM");

struct Login {
  QString user, password;
};

// Answers the login dialog by typing into it and pressing its buttons, one login per showing
// in turn; an exhausted script presses "Exit".
class ScriptedLogin {
public:
  explicit ScriptedLogin(std::vector<Login> logins) : m_logins(std::move(logins)) {
    watcher.take = [this](QWidget* w) {
      auto* form = qobject_cast<qv::TLoginForm*>(w);
      if (!form) return false;
      if (!m_forms.contains(form)) {
        m_forms.insert(form);
        ++shown;
      }
      if (m_next >= m_logins.size()) {
        QTest::mouseClick(form->exitButton(), Qt::LeftButton);
        return true;
      }
      const Login& l = m_logins[m_next++];
      form->userEdit()->clear();
      form->passwordEdit()->clear();
      QTest::keyClicks(form->userEdit(), l.user);
      QTest::keyClicks(form->passwordEdit(), l.password);
      QTest::mouseClick(form->okButton(), Qt::LeftButton);
      return true;
    };
  }
  WindowWatcher watcher;
  int shown = 0;

private:
  std::vector<Login> m_logins;
  size_t m_next = 0;
  QSet<QWidget*> m_forms;
};

class SwitchUserFlow : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(h.started);
    qv::TGlobalSettings& s = h.core->settings();
    s.AdminUser = {QStringLiteral("admin"), QString()};
    s.LimitedUsers = {{QStringLiteral("guard"), QStringLiteral("night shift")}};
    showActive(h);
  }
  bool storedAdministrator() { return qv::UserRegistry(QStringLiteral("Quorvex")).isAdministrator(); }

  MainWindowHarness h{2, 2, 1};
};

TEST_F(SwitchUserFlow, LoginFlipsTheVisibleControlsBothWaysAndIsRemembered) {
  ASSERT_TRUE(h.window->isAdminSession());
  EXPECT_EQ(administratorControls(h), kAllShown);
  EXPECT_EQ(commonControls(h), kCommonShown);

  const struct {
    const char* name;
    std::vector<Login> logins;
    bool administratorAfter;
    int warnings;  // "Invalid username or password. Please try again."
  } table[] = {
      {"standard user", {{QStringLiteral("Guard "), QStringLiteral(" night shift")}}, false, 0},
      {"wrong password, then Exit keeps the role", {{QStringLiteral("admin"), QStringLiteral("x")}}, false, 1},
      {"administrator, typed in another case with blanks", {{QStringLiteral(" ADMIN "), QString()}}, true, 0},
      {"wrong user then the standard user",
       {{QStringLiteral("nobody"), QString()}, {QStringLiteral("guard"), QStringLiteral("night shift")}},
       false, 1},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    h.prompt.warnings.clear();
    ScriptedLogin login(row.logins);
    trigger(h, "actSwitchUser");
    QCoreApplication::processEvents();
    EXPECT_EQ(login.shown, 1);  // a wrong login leaves the same dialog open
    EXPECT_EQ(h.prompt.warnings.count(QStringLiteral("Invalid username or password. Please try again.")),
              row.warnings);
    EXPECT_EQ(h.window->isAdminSession(), row.administratorAfter);
    EXPECT_EQ(administratorControls(h), row.administratorAfter ? kAllShown : kAllHidden);
    EXPECT_EQ(commonControls(h), kCommonShown);
    EXPECT_EQ(storedAdministrator(), row.administratorAfter);
  }
}

// The role read at start-up: a standard user starts with the controls hidden and gets no
// add-camera wizard even without cameras.
TEST(AccountAtStart, StoredStandardRoleHidesTheControlsAndTheWizard) {
  for (const bool administrator : {true, false}) {
    SCOPED_TRACE(administrator ? "administrator" : "standard user");
    MainWindowHarness h(0, 1, 1, [&](QTemporaryDir& tmp) {
      QDir().mkpath(tmp.filePath(QStringLiteral("config/Tandrel")));
      QFile conf(tmp.filePath(QStringLiteral("config/Tandrel/Quorvex.conf")));
      ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
      conf.write(administrator ? "[General]\nia=true\n" : "[General]\nia=false\n");
    });
    ASSERT_TRUE(h.started);
    WindowWatcher watcher;
    showActive(h);
    // The wizard is opened from the event loop right after the first showing.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.window->isAdminSession(), administrator);
    EXPECT_EQ(administratorControls(h), administrator ? kAllShown : kAllHidden);
    EXPECT_EQ(commonControls(h), kCommonShown);
    EXPECT_EQ(!watcher.seen.isEmpty(), administrator) << watcher.seen.join(u'|').toStdString();
  }
}

}  // namespace
