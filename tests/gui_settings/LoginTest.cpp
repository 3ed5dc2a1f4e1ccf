// The local login ("Switch User"): the rules, the dialog, and the remembered role.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "ScriptedPrompt.h"
#include "platform/UserRegistry.h"
#include "ui/login/LoginCheck.h"
#include "ui/login/SwitchUser.h"
#include "ui/login/TLoginForm.h"

using namespace qv;
using namespace qvtest;

namespace {

// The administrator account with an empty password.
const TUser kDefaultAdmin{"admin", ""};

}  // namespace

// Names compare ignoring case and surrounding blanks on both sides. Passwords are case-sensitive,
// yet "pw " matches "pw", so a trailing blank is dropped. The admin is checked before standard
// accounts, and with duplicate names either account's password matches.
TEST(LoginRules, DecideTheRoleOfTypedNameAndPassword) {
  struct Case {
    const char* name;
    TUser admin;
    QVector<TUser> standard;
    QString user, password;
    bool matched;
    LoginOutcome outcome;
  };
  const QVector<TUser> twoSams = {TUser{"Sam", "one"}, TUser{"sam", "two"}};
  const std::vector<Case> cases = {
      {"default admin typed Admin with a blank",
       kDefaultAdmin,
       {},
       "Admin ",
       "",
       true,
       LoginOutcome::Administrator},
      {"admin name in any case, blanks trimmed",
       TUser{" Boss ", "pw"},
       {},
       "  bOSS",
       "pw ",
       true,
       LoginOutcome::Administrator},
      {"admin password compared exactly",
       TUser{"boss", "Pw"},
       {},
       "boss",
       "pw",
       false,
       LoginOutcome::Exit},
      {"wrong password", kDefaultAdmin, {}, "admin", "x", false, LoginOutcome::Exit},
      {"unknown name", kDefaultAdmin, {}, "nobody", "", false, LoginOutcome::Exit},
      {"standard account",
       kDefaultAdmin,
       {TUser{"ann", "a1"}},
       "ANN",
       "a1",
       true,
       LoginOutcome::Standard},
      {"duplicate names: the second password", kDefaultAdmin, twoSams, "sam", "two", true,
       LoginOutcome::Standard},
      {"duplicate names: the first password", kDefaultAdmin, twoSams, "SAM", "one", true,
       LoginOutcome::Standard},
      {"admin wins over a standard account of its name",
       TUser{"x", "p"},
       {TUser{"x", "p"}},
       "x",
       "p",
       true,
       LoginOutcome::Administrator},
      {"standard password case",
       kDefaultAdmin,
       {TUser{"ann", "a1"}},
       "ann",
       "A1",
       false,
       LoginOutcome::Exit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoginDecision d = checkLocalLogin(c.admin, c.standard, c.user, c.password);
    EXPECT_EQ(d.matched, c.matched);
    // The outcome is checked only on a match; for failed logins the table's Exit value is not
    // compared.
    if (c.matched) {
      EXPECT_EQ(d.outcome, c.outcome);
    }
  }
}

TEST(LoginForm, AWrongLoginWarnsAndStaysOpenARightOneCloses) {
  ScriptedPrompt prompt;
  // A wrong password warns and keeps the dialog open. A right one closes it, accepted, with the
  // matched role.
  TLoginForm form(TUser{"admin", "secret"}, {TUser{"ann", "a1"}}, prompt);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Switch User");
  EXPECT_EQ(form.passwordEdit()->echoMode(), QLineEdit::Password);

  form.userEdit()->setText("admin");
  form.passwordEdit()->setText("wrong");
  form.okButton()->click();
  EXPECT_EQ(prompt.warnings, QStringList{"Invalid username or password. Please try again."});
  EXPECT_TRUE(form.isVisible());

  form.userEdit()->setText("ann");
  form.passwordEdit()->setText("a1");
  form.okButton()->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.outcome(), LoginOutcome::Standard);
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(LoginForm, ShowingEmptiesTheFieldsAndExitReportsExit) {
  ScriptedPrompt prompt;
  TLoginForm form(kDefaultAdmin, {}, prompt);
  form.userEdit()->setText("left over");
  form.passwordEdit()->setText("left over");
  // Showing the dialog clears any leftover text; Exit closes it with LoginOutcome::Exit and no
  // warning.
  form.show();
  EXPECT_EQ(form.userEdit()->text(), "");
  EXPECT_EQ(form.passwordEdit()->text(), "");
  form.exitButton()->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.outcome(), LoginOutcome::Exit);
  EXPECT_TRUE(prompt.warnings.isEmpty());
}

TEST(LoginForm, AskRunsTheModalDialog) {
  ScriptedPrompt prompt;
  // The zero timer fires inside ask()'s modal loop, once the dialog is the active modal widget. A
  // failing ASSERT there leaves only the lambda.
  QTimer::singleShot(0, [] {
    auto* form = qobject_cast<TLoginForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    // The blanks and the case are ignored, and the default admin's empty password matches the
    // empty edit.
    form->userEdit()->setText(" ADMIN ");
    form->okButton()->click();
  });
  EXPECT_EQ(TLoginForm::ask(kDefaultAdmin, {}, prompt), LoginOutcome::Administrator);
}

class SwitchUserTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Unlike CodecTest, the configuration folder is the temporary folder itself.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", oldConfig); }
  QTemporaryDir dir;
  QByteArray oldConfig;
};

TEST_F(SwitchUserTest, TheNewRoleIsKeptForTheNextStartAndTheControlsFollow) {
  struct Case {
    const char* name;
    bool before;
    LoginOutcome outcome;
    bool after;
  };
  // Exit keeps the previous role; the other outcomes set it.
  const std::vector<Case> cases = {
      {"admin to standard", true, LoginOutcome::Standard, false},
      {"standard to admin", false, LoginOutcome::Administrator, true},
      {"exit keeps standard", false, LoginOutcome::Exit, false},
      {"exit keeps admin", true, LoginOutcome::Exit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserRegistry registry("Quorvex");
    ASSERT_TRUE(registry.open());
    bool session = c.before;
    QList<bool> controls;
    ScriptedPrompt prompt;
    // The first callback stands in for the login dialog, and the second receives the role for the
    // controls. session is updated in place, and the return value reports whether the role was
    // stored.
    const bool stored =
        switchAccount(session, registry, prompt,
                      {[&] { return c.outcome; }, [&](bool admin) { controls << admin; }});
    EXPECT_TRUE(stored);
    EXPECT_EQ(session, c.after);
    EXPECT_EQ(controls, QList<bool>{c.after});
    // A fresh registry reads the file again, which shows the role was stored.
    EXPECT_EQ(UserRegistry("Quorvex").isAdministrator(), c.after) << "what the next start reads";
    EXPECT_TRUE(prompt.warnings.isEmpty());
  }
}

TEST_F(SwitchUserTest, AnUnwritableStoreWarnsAndTheControlsStillFollowTheRole) {
  UserRegistry registry("Quorvex");
  ASSERT_TRUE(registry.open());
  ASSERT_TRUE(registry.filePath().startsWith(dir.path()));
  // Stores administrator first, so the role in the file starts as admin before it becomes
  // unwritable.
  ASSERT_TRUE(registry.writeIsAdministrator(true));
  // The configuration file replaced by a folder: nothing can be written there.
  ASSERT_TRUE(QFile::remove(registry.filePath()));
  ASSERT_TRUE(QDir().mkpath(registry.filePath()));
  bool session = true;
  QList<bool> controls;
  ScriptedPrompt prompt;
  // The write fails, so the call returns false and warns once. The session and the controls still
  // switch to the new role.
  EXPECT_FALSE(
      switchAccount(session, registry, prompt,
                    {[] { return LoginOutcome::Standard; }, [&](bool a) { controls << a; }}));
  EXPECT_FALSE(session) << "the new role is in effect for this run";
  EXPECT_EQ(controls, QList<bool>{false}) << "the controls show the role in effect";
  EXPECT_EQ(prompt.warnings,
            QStringList{"Please make sure you have the rights to access the configuration file."});
}
