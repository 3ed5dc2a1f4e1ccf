// The General settings dialog over fakes: every control to its setting and back, OK and Cancel,
// the web server's running state, the all-or-nothing OK, the command words and the enabling rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <functional>

#include "SettingsHarness.h"

using namespace qv;
using namespace qvtest;
using Page = TGenSettingsForm::Page;

namespace {

// Column 1 holds the command words. The rows run disable detection, enable detection, check
// status, make snapshot, as the "sms words" case shows.
void setCommand(TGenSettingsForm& f, int row, const QString& text) {
  f.commandTable()->item(row, 1)->setText(text);  // what typing into the cell does
}

// One control at a time: change acts on the open form, and expect edits a copy of the starting
// settings. The test compares whole structs, so any other field that changes makes it fail.
struct ControlCase {
  const char* name;
  std::function<void(TGenSettingsForm&)> change;  // as the person would
  std::function<void(TGlobalSettings&)> expect;   // the one field that must follow
};

std::vector<ControlCase> controlCases() {
  return {
      {"autostart", [](auto& f) { f.autostartBox()->click(); },
       [](auto& s) { s.AutostartWithWindows = true; }},
      {"hide to tray",
       [](auto& f) {
         // The tray box is disabled until autostart is ticked, so autostart is clicked first.
         // Clicking the tray box turns its setting off, so it starts on.
         f.autostartBox()->click();
         f.hideToTrayBox()->click();
       },
       [](auto& s) {
         s.AutostartWithWindows = true;
         s.HideToTrayOnAutostart = false;
       }},
      {"maximize", [](auto& f) { f.maximizeBox()->click(); },
       [](auto& s) { s.MaximizeAppOnDetection = true; }},
      {"title overlay", [](auto& f) { f.cameraTitleBox()->click(); },
       [](auto& s) { s.CameraTitleOverlay = true; }},
      {"minimum delay", [](auto& f) { f.minimumDelaySpin()->setValue(77); },
       [](auto& s) { s.MinimumDelayBetweenEmailSMSAndRecording_min = 77; }},
      {"auto delete off", [](auto& f) { f.autoDeleteBox()->click(); },
       [](auto& s) { s.AutoDeleteOldRecordings = false; }},
      {"auto delete days", [](auto& f) { f.autoDeleteDaysSpin()->setValue(42); },
       [](auto& s) { s.AutoDeleteOlderThen_Days = 42; }},
      {"video split", [](auto& f) { f.videoSplitSpin()->setValue(9999); },
       [](auto& s) { s.VideoSplit_min = 9999; }},
      {"sms control", [](auto& f) { f.smsControlBox()->click(); },
       [](auto& s) { s.SMS_ControlEnabled = true; }},
      {"local network", [](auto& f) { f.lanBox()->click(); },
       [](auto& s) { s.WebAccess_AllowAccessFromLAN = true; }},
      {"internet", [](auto& f) { f.internetBox()->click(); },
       [](auto& s) {
         // Ticking Internet also ticks LAN, so both flags must follow.
         s.WebAccess_AllowAccessFromLAN = true;
         s.WebAccess_AllowAccessFromWeb = true;
       }},
      {"language", [](auto& f) { f.languageBox()->setCurrentIndex(2); },
       [](auto& s) { s.Language = 2; }},
      {"sms account",
       [](auto& f) {
         f.smsUserEdit()->setText("tm_user");
         f.smsKeyEdit()->setText("secret-key");
       },
       [](auto& s) {
         s.SMS_Username = "tm_user";
         s.SMS_APIKey = "secret-key";
       }},
      {"sms words",
       [](auto& f) {
         setCommand(f, 0, "AUS");
         setCommand(f, 1, "AN");
         setCommand(f, 2, "WIE");
         setCommand(f, 3, "FOTO");
       },
       [](auto& s) {
         s.SMS_Command_DisableDetection = "AUS";
         s.SMS_Command_EnableDetection = "AN";
         s.SMS_Command_CheckStatus = "WIE";
         s.SMS_Command_MakeSnapshot = "FOTO";
       }},
      {"admin account",
       [](auto& f) {
         f.adminNameEdit()->setText("boss");
         f.adminPasswordEdit()->setText("pw 1");
       },
       [](auto& s) {
         // Name and password are replaced together in the single admin account.
         s.AdminUser = TUser{"boss", "pw 1"};
       }},
      {"standard account",
       [](auto& f) {
         // Adding a user creates "user1" and selects it, so the password edit then applies to that
         // new account.
         f.addUserButton()->click();
         f.selectedPasswordEdit()->setText("watch");
       },
       [](auto& s) {
         s.LimitedUsers = {TUser{"user1", "watch"}};
       }},
  };
}

}  // namespace

// Each case uses a fresh harness. OK must hide the form with tag 1 and call save exactly once with
// the expected settings. A second open and OK with no edits must keep them, which proves every
// control is loaded back from the settings.
TEST(GenSettingsForm, EveryControlIsStoredByOkAndShownAgainWhenReopened) {
  for (const ControlCase& c : controlCases()) {
    SCOPED_TRACE(c.name);
    SettingsHarness h;
    TGlobalSettings expected = h.settings;
    c.expect(expected);
    {
      auto form = h.open();
      c.change(*form);
      form->okButton()->click();
      EXPECT_FALSE(form->isVisible());
      EXPECT_EQ(form->tag(), 1);
    }
    EXPECT_EQ(h.settings, expected);
    ASSERT_EQ(h.saves, 1);
    EXPECT_EQ(*h.saved, expected);
    // Reopened, the controls hold what was stored: OK without touching anything keeps it all.
    auto again = h.open();
    again->okButton()->click();
    EXPECT_EQ(h.settings, expected);
  }
}

// Every case's change is applied to one form, plus a removal, and then Cancel is pressed. Nothing
// may be saved, and no side action may run.
TEST(GenSettingsForm, CancelChangesNothingAndCallsNothing) {
  SettingsHarness h;
  h.settings.LimitedUsers = {TUser{"ann", "a"}};
  const TGlobalSettings before = h.settings;
  auto form = h.open();
  for (const ControlCase& c : controlCases()) c.change(*form);
  form->removeUserButton()->click();  // answered No by default
  form->cancelButton()->click();
  EXPECT_FALSE(form->isVisible());
  // Tag 0 marks a close by Cancel; OK sets 1.
  EXPECT_EQ(form->tag(), 0);
  EXPECT_EQ(h.settings, before);
  EXPECT_EQ(h.saves, 0);
  EXPECT_TRUE(h.autostarts.isEmpty());
  EXPECT_EQ(h.deletes, 0);
  EXPECT_TRUE(h.logLines.isEmpty());
}

// OK also runs the program actions. With the harness defaults this means one deletion of old
// recordings, one autostart call carrying the pair {true, true}, one overlay refresh and one log
// line.
TEST(GenSettingsForm, OkRunsTheProgramActionsInItsSteps) {
  SettingsHarness h;
  auto form = h.open();
  form->autostartBox()->click();
  form->okButton()->click();
  EXPECT_EQ(h.deletes, 1);  // AutoDeleteOldRecordings is on by default
  EXPECT_EQ((QList<QPair<bool, bool>>{{true, true}}), h.autostarts);
  EXPECT_EQ(h.overlays, 1);
  EXPECT_EQ(h.logLines, QStringList{"General settings are changed."});

  auto second = h.open();
  second->autoDeleteBox()->click();
  second->okButton()->click();
  // With automatic deletion switched off in the second dialog, the count stays at the 1 from the
  // first OK.
  EXPECT_EQ(h.deletes, 1) << "no deletion when automatic deletion is switched off";
}

// Text is put straight into the spin box's line edit, bypassing its clamping, so the form's own
// check at OK decides. Non-numbers, empty text, 0 and 10001 are refused, while 30 and 9999 are
// accepted elsewhere.
TEST(GenSettingsForm, ABadSplittingValueStoresNothingAtAll) {
  for (const QString& bad :
       {QStringLiteral("12a"), QStringLiteral(""), QStringLiteral("0"), QStringLiteral("10001")}) {
    SCOPED_TRACE(bad.toStdString());
    SettingsHarness h;
    const TGlobalSettings before = h.settings;
    auto form = h.open();
    // Fields that come before the splitting value in the store order.
    form->autostartBox()->click();
    form->smsControlBox()->setChecked(true);
    form->lanBox()->setChecked(true);
    form->adminPasswordEdit()->setText("new");
    form->videoSplitSpin()->findChild<QLineEdit*>()->setText(bad);
    form->okButton()->click();

    ASSERT_EQ(h.prompt.errors.size(), 1);
    // An empty value is quoted as '' in the error message.
    EXPECT_TRUE(h.prompt.errors[0].contains(bad.isEmpty() ? QStringLiteral("''") : bad))
        << h.prompt.errors[0].toStdString();
    // Even the fields edited before the splitting value stay unchanged: the store is
    // all-or-nothing.
    EXPECT_EQ(h.settings, before);
    EXPECT_EQ(h.saves, 0);
    EXPECT_TRUE(h.autostarts.isEmpty());
    EXPECT_TRUE(h.logLines.isEmpty());
    // The dialog stays open on the page of the faulty field so it can be corrected.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->pages()->currentIndex(), int(Page::VideoRecording));

    // After the correction, the same dialog still carries the earlier edits, and a single save
    // stores them all.
    form->videoSplitSpin()->findChild<QLineEdit*>()->setText("30");
    form->okButton()->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(h.settings.VideoSplit_min, 30);
    EXPECT_TRUE(h.settings.AutostartWithWindows);
    EXPECT_EQ(h.settings.AdminUser.Password, "new");
    EXPECT_EQ(h.saves, 1);
  }
}

// After OK the server runs exactly when LAN or Internet access is allowed. After Cancel it returns
// to the running state it had when the dialog opened.
TEST(GenSettingsForm, WebServerRunsExactlyWhenAccessIsAllowedAndCancelRestoresIt) {
  struct Case {
    const char* name;
    bool runningAtOpen;
    bool lanAtOpen;
    std::function<void(TGenSettingsForm&)> act;
    bool ok;
    bool runningAfter;
  };
  const std::vector<Case> cases = {
      {"tick LAN, OK", false, false, [](auto& f) { f.lanBox()->click(); }, true, true},
      {"tick LAN, Cancel stops it again", false, false, [](auto& f) { f.lanBox()->click(); }, false,
       false},
      {"tick Internet alone, OK", false, false, [](auto& f) { f.internetBox()->click(); }, true,
       true},
      {"untick LAN, OK stops it", true, true, [](auto& f) { f.lanBox()->click(); }, true, false},
      {"untick LAN, Cancel keeps it", true, true, [](auto& f) { f.lanBox()->click(); }, false,
       true},
      {"both off, server running anyway, OK stops it", true, false, [](auto&) {}, true, false},
      {"allowed but stopped, OK starts it", false, true, [](auto&) {}, true, true},
      {"allowed but stopped, Cancel leaves it stopped", false, true, [](auto&) {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsHarness h;
    h.settings.WebAccess_AllowAccessFromLAN = c.lanAtOpen;
    h.settings.WebAccess_Port = 8123;
    h.web.running = c.runningAtOpen;
    auto form = h.open(Page::WebAccess);
    c.act(*form);
    (c.ok ? form->okButton() : form->cancelButton())->click();
    EXPECT_EQ(h.web.running, c.runningAfter);
    // The port is checked only if the server was started during the test; a server running from
    // the start never received one.
    if (h.web.running && h.web.starts > 0) {
      EXPECT_EQ(h.web.port, 8123);
    }
  }
}

TEST(GenSettingsForm, TickingLanStartsTheServerAtOnceAndARefusedStartIsTriedAgainAtOk) {
  SettingsHarness h;
  // refuseStarts = 1 makes only the first start fail.
  h.web.refuseStarts = 1;  // port taken at first
  auto form = h.open(Page::WebAccess);
  form->lanBox()->click();
  // Ticking LAN starts the server immediately, before OK; the refused attempt leaves it stopped
  // until OK tries again.
  EXPECT_EQ(h.web.starts, 1);
  EXPECT_FALSE(h.web.running);
  form->okButton()->click();
  EXPECT_EQ(h.web.starts, 2);
  EXPECT_TRUE(h.web.running);
  EXPECT_TRUE(h.settings.WebAccess_AllowAccessFromLAN);
}

TEST(GenSettingsForm, WebAccessBoxesFollowEachOtherAndEnableTheirControls) {
  SettingsHarness h;
  auto form = h.open(Page::WebAccess);
  EXPECT_FALSE(form->localLink()->isEnabled());
  EXPECT_FALSE(form->wizardButton()->isEnabled());
  EXPECT_FALSE(form->usersWarningLink()->isEnabled());

  // Ticking LAN alone enables the LAN link and the users warning, while the wizard and the
  // Internet controls need Internet ticked.
  form->internetBox()->click();  // ticks LAN too, and runs the wizard
  EXPECT_TRUE(form->lanBox()->isChecked());
  EXPECT_EQ(h.routing.wizardRuns, 1);
  EXPECT_TRUE(form->wizardButton()->isEnabled());
  EXPECT_TRUE(form->statusLabel()->isEnabled());
  EXPECT_TRUE(form->internetLink()->isEnabled());

  form->lanBox()->click();  // unticks Internet too
  EXPECT_FALSE(form->internetBox()->isChecked());
  EXPECT_FALSE(form->wizardButton()->isEnabled());
  EXPECT_FALSE(form->localLink()->isEnabled());

  form->lanBox()->click();
  EXPECT_TRUE(form->localLink()->isEnabled());
  EXPECT_FALSE(form->wizardButton()->isEnabled());
  EXPECT_TRUE(form->usersWarningLink()->isEnabled());
  EXPECT_EQ(h.routing.wizardRuns, 1) << "only ticking Internet by hand runs the wizard";

  // The warning link leads to the Users page.
  emit form->usersWarningLink()->linkActivated("#users");
  EXPECT_EQ(form->pages()->currentIndex(), int(Page::Users));
}

// With HTTPS on, the site answers only TLS: the page's addresses say https, and they open.
TEST(GenSettingsForm, WebPageAddressesUseHttpsWhenTheSiteSpeaksOnlyTls) {
  SettingsHarness h;
  h.settings.WebAccess_AllowAccessFromLAN = true;
  h.settings.WebAccess_AllowAccessFromWeb = true;
  // The scheme comes from the web server fake, and the links take it from there.
  h.web.scheme = QStringLiteral("https");
  h.routing.foundLocal = "192.168.1.20";
  h.routing.foundExternal = "203.0.113.7";
  auto form = h.open(Page::WebAccess);
  // deliver() hands the worker's answer to the form, which fills the links from it.
  h.routing.deliver();
  EXPECT_TRUE(form->localLink()->text().contains("https://192.168.1.20:8099"))
      << form->localLink()->text().toStdString();
  EXPECT_TRUE(form->internetLink()->text().contains("https://203.0.113.7:8099"));
  EXPECT_FALSE(form->localLink()->text().contains("http://"));
  emit form->internetLink()->linkActivated("https://203.0.113.7:8099");
  EXPECT_EQ(h.urls, QStringList{"https://203.0.113.7:8099"});
}

TEST(GenSettingsForm, WebPageShowsTheAddressesWhenTheLookUpAnswersAndOpensThem) {
  SettingsHarness h;
  h.settings.WebAccess_AllowAccessFromLAN = true;
  h.settings.WebAccess_AllowAccessFromWeb = true;
  h.routing.foundLocal = "192.168.1.20";
  h.routing.foundExternal = "203.0.113.7";
  auto form = h.open(Page::WebAccess);
  EXPECT_EQ(form->pages()->currentIndex(), int(Page::WebAccess));
  // Opening on this page starts one look-up. Until deliver() runs, the links stay empty and the
  // status shows its initial text.
  EXPECT_EQ(h.routing.refreshes, 1) << "the look-up starts when the page shows";
  // Until the worker answers the links show nothing, and the window is not held up.
  EXPECT_TRUE(form->localLink()->text().isEmpty());
  EXPECT_TRUE(form->internetLink()->text().isEmpty());
  EXPECT_EQ(form->statusLabel()->text(), "Status: Not configured yet.");

  h.routing.status = "Status: Network configured correctly";
  h.routing.good = true;
  h.routing.deliver();
  EXPECT_TRUE(form->localLink()->text().contains("http://192.168.1.20:8099"));
  EXPECT_TRUE(form->internetLink()->text().contains("http://203.0.113.7:8099"));
  EXPECT_EQ(form->statusLabel()->text(), "Status: Network configured correctly");

  emit form->localLink()->linkActivated("http://192.168.1.20:8099");
  EXPECT_EQ(h.urls, QStringList{"http://192.168.1.20:8099"});

  // Another page and back: looked up again.
  form->pages()->setCurrentIndex(int(Page::General));
  form->pages()->setCurrentIndex(int(Page::WebAccess));
  EXPECT_EQ(h.routing.refreshes, 2);
}

TEST(GenSettingsForm, ChangedPortIsShownAndUsedForTheLinks) {
  SettingsHarness h;
  // The local address is set here rather than delivered, and the link below shows it without a
  // deliver() call.
  h.routing.local = "10.0.0.2";
  auto form = h.open(Page::WebAccess);
  h.routing.nextPort = 8100;
  form->changePortButton()->click();
  EXPECT_EQ(h.routing.portQuestions, 1);
  // The new port comes from the routing fake's answer and appears in both the edit and the link;
  // the edit stays read-only, so the button is the only way to change it.
  EXPECT_EQ(form->portEdit()->text(), "8100");
  EXPECT_TRUE(form->localLink()->text().contains("http://10.0.0.2:8100"));
  EXPECT_TRUE(form->portEdit()->isReadOnly());
}

TEST(GenSettingsForm, RouterMappingIsTakenBackWhenInternetAccessEndsUpOff) {
  struct Case {
    const char* name;
    bool internetAtOpen;
    bool clickInternet;
    bool ok;
    int removals;
  };
  // The mapping is removed once when Internet access ends up off, after it was on at open or after
  // the wizard ran for it. Cancel after switching it off restores it to on, so nothing is removed.
  const std::vector<Case> cases = {
      {"switched off, OK", true, true, true, 1},
      {"switched off, Cancel keeps it on", true, true, false, 0},
      {"kept on, OK", true, false, true, 0},
      {"tried with the wizard, then Cancel", false, true, false, 1},
      {"tried with the wizard, OK keeps it", false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsHarness h;
    h.settings.WebAccess_AllowAccessFromLAN = c.internetAtOpen;
    h.settings.WebAccess_AllowAccessFromWeb = c.internetAtOpen;
    auto form = h.open(Page::WebAccess);
    if (c.clickInternet) form->internetBox()->click();
    (c.ok ? form->okButton() : form->cancelButton())->click();
    EXPECT_EQ(h.routing.removeMappings, c.removals);
  }
}

TEST(GenSettingsForm, ReservedCommandWordsAreEmptiedWithTheWarning) {
  struct Case {
    const char* typed;
    bool reserved;
  };
  // Reserved words match ignoring case and surrounding blanks. "STOPPED" is allowed, so the whole
  // word must match.
  const Case cases[] = {{"END", true},          {"end ", true}, {"Stop", true},
                        {" unsubscribe", true}, {"ok", false},  {"STOPPED", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SettingsHarness h;
    h.settings.SMS_ControlEnabled = true;
    auto form = h.open(Page::SmsCommands);
    setCommand(*form, 2, c.typed);
    if (c.reserved) {
      ASSERT_EQ(h.prompt.warnings.size(), 1);
      EXPECT_TRUE(h.prompt.warnings[0].startsWith("You cannot use the commands \"STOP\""));
      // The cell is emptied after one warning, so OK stores an empty check-status word. The other
      // words keep their defaults, such as "OFF".
      EXPECT_EQ(form->commandTable()->item(2, 1)->text(), "");
    } else {
      EXPECT_TRUE(h.prompt.warnings.isEmpty());
      EXPECT_EQ(form->commandTable()->item(2, 1)->text(), c.typed);
    }
    form->okButton()->click();
    EXPECT_EQ(h.settings.SMS_Command_CheckStatus, c.reserved ? QString() : QString(c.typed));
    EXPECT_EQ(h.settings.SMS_Command_DisableDetection, "OFF");
  }
}

TEST(GenSettingsForm, SmsControlEnablesItsFieldsAndTickingItByHandOpensTheHelp) {
  SettingsHarness h;
  auto form = h.open(Page::SmsCommands);
  // While SMS control is off, its account fields, the command table and the test button are
  // disabled.
  for (QWidget* w :
       {static_cast<QWidget*>(form->smsUserEdit()), static_cast<QWidget*>(form->smsKeyEdit()),
        static_cast<QWidget*>(form->commandTable()),
        static_cast<QWidget*>(form->testConnectionButton())})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(h.prompt.warnings.isEmpty());

  form->smsControlBox()->click();
  // Only a tick by hand warns and opens the SMS help page; unticking disables the fields again
  // without a message.
  EXPECT_EQ(h.prompt.warnings,
            QStringList{"Please learn how to control program by sending SMS commands."});
  EXPECT_EQ(h.urls, QStringList{"https://help.example/manual/?smscommands.html"});
  EXPECT_TRUE(form->smsUserEdit()->isEnabled());
  EXPECT_TRUE(form->commandTable()->isEnabled());

  form->smsControlBox()->click();
  EXPECT_FALSE(form->smsKeyEdit()->isEnabled());
  EXPECT_EQ(h.prompt.warnings.size(), 1) << "unticking warns about nothing";

  // Opened with SMS control already on: the fields are usable and nothing is shown.
  SettingsHarness on;
  on.settings.SMS_ControlEnabled = true;
  auto shown = on.open(Page::SmsCommands);
  EXPECT_TRUE(shown->smsKeyEdit()->isEnabled());
  EXPECT_TRUE(on.prompt.warnings.isEmpty());
  EXPECT_TRUE(on.urls.isEmpty());
}

TEST(GenSettingsForm, HideToTrayFollowsAutostart) {
  SettingsHarness h;
  auto form = h.open();
  EXPECT_FALSE(form->hideToTrayBox()->isEnabled());
  form->autostartBox()->click();
  EXPECT_TRUE(form->hideToTrayBox()->isEnabled());
}

TEST(GenSettingsForm, SecretsAreMasked) {
  SettingsHarness h;
  h.settings.SMS_APIKey = "topsecret";
  h.settings.AdminUser.Password = "topsecret";
  h.settings.LimitedUsers = {TUser{"ann", "topsecret"}};
  auto form = h.open();
  // Keys and passwords use password echo: text() holds the real value while displayText() does not
  // show it.
  for (QLineEdit* e :
       {form->smsKeyEdit(), form->adminPasswordEdit(), form->selectedPasswordEdit()}) {
    EXPECT_EQ(e->echoMode(), QLineEdit::Password) << e->objectName().toStdString();
    EXPECT_EQ(e->text(), "topsecret");
    EXPECT_FALSE(e->displayText().contains("topsecret")) << e->objectName().toStdString();
  }
  EXPECT_EQ(form->smsUserEdit()->echoMode(), QLineEdit::Normal);
}

TEST(GenSettingsForm, HelpButtonsOpenTheirPages) {
  SettingsHarness h;
  auto form = h.open(Page::WebAccess);
  form->findChild<QToolButton*>("btnWebAccessHelp")->click();
  form->findChild<QToolButton*>("btnUsersHelp")->click();
  EXPECT_EQ(h.urls, (QStringList{"https://help.example/manual/?webaccess.html",
                                 "https://help.example/manual/?users2.html"}));
}

TEST(GenSettingsForm, ANewLanguageAsksForTheRestart) {
  struct Case {
    const char* name;
    int pick;
    // A language picked but unchanged asks nothing. A changed one asks once, and only Yes
    // restarts.
    std::optional<bool> answer;  // nullopt: no question expected
    int restarts;
  };
  const std::vector<Case> cases = {{"same language", 0, std::nullopt, 0},
                                   {"new language, Yes", 2, true, 1},
                                   {"new language, No", 1, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsHarness h;
    if (c.answer) h.prompt.answers.push_back(*c.answer);
    auto form = h.open();
    // Three languages are offered, and the dialog opens on index 0, the harness's starting
    // language.
    EXPECT_EQ(form->languageBox()->count(), 3);
    EXPECT_EQ(form->languageBox()->currentIndex(), 0);
    form->languageBox()->setCurrentIndex(c.pick);
    form->okButton()->click();
    EXPECT_EQ(h.prompt.questions.size(), c.answer ? 1 : 0);
    if (c.answer) {
      EXPECT_EQ(
          h.prompt.questions[0],
          "In order to change the language the program should be restarted.\nRestart it now?");
    }
    EXPECT_EQ(h.restarts, c.restarts);
    // Saved either way; this run keeps its texts until the next start.
    EXPECT_EQ(h.settings.Language, c.pick);
    EXPECT_EQ(h.saved->Language, c.pick);
    EXPECT_EQ(h.logLines, QStringList{"General settings are changed."});
  }
}

TEST(GenSettingsForm, OpensOnTheChosenPage) {
  for (Page p :
       {Page::General, Page::VideoRecording, Page::SmsCommands, Page::WebAccess, Page::Users}) {
    SettingsHarness h;
    auto form = h.open(p);
    // Page indices equal the enum values, so int(p) selects the page.
    EXPECT_EQ(form->pages()->currentIndex(), int(p));
    EXPECT_TRUE(form->pages()->currentWidget()->isVisible());
  }
}
