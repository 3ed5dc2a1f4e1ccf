// The proxy dialog: what it loads, which fields are usable, and that a bad port writes nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "ui/proxy/TProxyForm.h"

namespace qv {
namespace {

// Every stored value differs from what typeNewValues enters, so any field that values() writes is
// visible in the comparison.
EmailSettings storedProxy() {
  EmailSettings s;
  s.notification_PROXYType = 1;
  s.notification_PROXYHost = QStringLiteral("old.example");
  s.notification_PROXYPort = 1081;
  s.notification_PROXYAuthentication = false;
  s.notification_PROXYUsername = QStringLiteral("olduser");
  s.notification_PROXYPassword = QStringLiteral("oldpass");
  return s;
}

struct ProxyFormTest : ::testing::Test {
  void SetUp() override {
    // Messages go to the list instead of a message box.
    form.setMessageSink([this](const QString& m) { messages << m; });
  }
  // What a user types: SOCKS 5 with a login.
  void typeNewValues(const QString& port) {
    // Index 2 is Proxy Socks 5, as TextsDefaultsAndMaskedPassword shows.
    form.typeBox()->setCurrentIndex(2);
    form.hostEdit()->setText(QStringLiteral("proxy.example"));
    form.portEdit()->setText(port);
    form.loginBox()->setChecked(true);
    form.userEdit()->setText(QStringLiteral("bob"));
    form.passwordEdit()->setText(QStringLiteral("s3cret"));
  }
  TProxyForm form;
  QStringList messages;
};

TEST_F(ProxyFormTest, PortMustBeAWholeNumberFrom1To65535) {
  struct Case {
    const char* port;
    bool accepted;
  };
  // Rejected ports are empty text, 0, 65536, letters, a negative number and a decimal; 1, 8080 and
  // 65535 are accepted.
  const Case cases[] = {{"", false},     {"0", false},   {"65536", false}, {"abc", false},
                        {"-1", false},   {"80.5", false}, {"8080", true},   {"65535", true},
                        {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    messages.clear();
    typeNewValues(QString::fromLatin1(c.port));
    EmailSettings s = storedProxy();
    // values() reports whether the input was accepted and writes into s only then.
    EXPECT_EQ(form.values(s), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(messages.isEmpty());
      EXPECT_EQ(s.notification_PROXYType, 2);
      EXPECT_EQ(s.notification_PROXYHost, QStringLiteral("proxy.example"));
      // The port is compared as a number parsed from the typed text.
      EXPECT_EQ(s.notification_PROXYPort, QString::fromLatin1(c.port).toLongLong());
      EXPECT_TRUE(s.notification_PROXYAuthentication);
      EXPECT_EQ(s.notification_PROXYUsername, QStringLiteral("bob"));
      EXPECT_EQ(s.notification_PROXYPassword, QStringLiteral("s3cret"));
    } else {
      EXPECT_EQ(messages.size(), 1);
      // Nothing at all is written.
      const EmailSettings old = storedProxy();
      EXPECT_EQ(s.notification_PROXYType, old.notification_PROXYType);
      EXPECT_EQ(s.notification_PROXYHost, old.notification_PROXYHost);
      EXPECT_EQ(s.notification_PROXYPort, old.notification_PROXYPort);
      EXPECT_EQ(s.notification_PROXYAuthentication, old.notification_PROXYAuthentication);
      EXPECT_EQ(s.notification_PROXYUsername, old.notification_PROXYUsername);
      EXPECT_EQ(s.notification_PROXYPassword, old.notification_PROXYPassword);
    }
  }
}

TEST_F(ProxyFormTest, CameraFieldsRoundTripAndBadPortLeavesCameraUntouched) {
  TCameraSettings cam;
  cam.notification_PROXYType = 2;
  cam.notification_PROXYHost = QStringLiteral("10.0.0.9");
  cam.notification_PROXYPort = 9050;
  cam.notification_PROXYAuthentication = true;
  cam.notification_PROXYUsername = QStringLiteral("u");
  cam.notification_PROXYPassword = QStringLiteral("p");
  // setValues fills the form from camera settings that use the same field names.
  form.setValues(cam);
  EXPECT_EQ(form.portEdit()->text(), QStringLiteral("9050"));
  TCameraSettings out;
  ASSERT_TRUE(form.values(out));
  EXPECT_EQ(out.notification_PROXYType, 2);
  EXPECT_EQ(out.notification_PROXYHost, cam.notification_PROXYHost);
  EXPECT_EQ(out.notification_PROXYPort, 9050);
  EXPECT_TRUE(out.notification_PROXYAuthentication);
  EXPECT_EQ(out.notification_PROXYUsername, QStringLiteral("u"));
  EXPECT_EQ(out.notification_PROXYPassword, QStringLiteral("p"));

  // 99999 is above 65535, so the next values() call must refuse it.
  form.portEdit()->setText(QStringLiteral("99999"));
  TCameraSettings before = cam;
  EXPECT_FALSE(form.values(cam));
  // The refused call leaves the camera's port as it was.
  EXPECT_EQ(cam.notification_PROXYPort, before.notification_PROXYPort);
  EXPECT_EQ(messages.size(), 1);
}

// Without a proxy the port field is greyed out and unused; a stored port of 0 (older camera
// files) must not block saving the camera.
TEST_F(ProxyFormTest, DirectConnectionKeepsUnusablePortWithoutComplaint) {
  EmailSettings s = storedProxy();
  s.notification_PROXYType = 0;
  s.notification_PROXYPort = 0;
  form.setValues(s);
  EXPECT_FALSE(form.portEdit()->isEnabled());
  EmailSettings out = s;
  out.notification_PROXYHost = QStringLiteral("changed");
  // A disabled port of 0 is accepted with no message, even though 0 is outside 1..65535.
  EXPECT_TRUE(form.values(out));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(out.notification_PROXYType, 0);
  EXPECT_EQ(out.notification_PROXYPort, 0);
  // The host comes back as old.example, the value setValues loaded, not the changed one, so
  // values() writes the form's fields even for a direct connection.
  EXPECT_EQ(out.notification_PROXYHost, QStringLiteral("old.example"));
}

TEST_F(ProxyFormTest, FieldsAreUsableOnlyForAProxyAndItsLogin) {
  form.show();
  struct Case {
    int type;
    bool login;
    bool hostEnabled;
    bool userEnabled;
  };
  // A direct connection disables host, port and the login box whatever the box's state. A proxy
  // enables them, and user and password are enabled only with a proxy and a checked login.
  const Case cases[] = {{0, false, false, false}, {0, true, false, false},
                        {1, false, true, false},  {2, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " login " << c.login);
    form.typeBox()->setCurrentIndex(c.type);
    form.loginBox()->setChecked(c.login);
    EXPECT_EQ(form.hostEdit()->isEnabled(), c.hostEnabled);
    EXPECT_EQ(form.portEdit()->isEnabled(), c.hostEnabled);
    EXPECT_EQ(form.loginBox()->isEnabled(), c.hostEnabled);
    EXPECT_EQ(form.userEdit()->isEnabled(), c.userEnabled);
    EXPECT_EQ(form.passwordEdit()->isEnabled(), c.userEnabled);
  }
}

TEST_F(ProxyFormTest, TextsDefaultsAndMaskedPassword) {
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Proxy Settings"));
  ASSERT_EQ(form.typeBox()->count(), 3);
  EXPECT_EQ(form.typeBox()->itemText(0), QStringLiteral("Direct connection"));
  EXPECT_EQ(form.typeBox()->itemText(1), QStringLiteral("Proxy Socks 4"));
  EXPECT_EQ(form.typeBox()->itemText(2), QStringLiteral("Proxy Socks 5"));
  EXPECT_EQ(form.typeBox()->currentIndex(), 0);
  // These defaults hold before any setValues call.
  EXPECT_EQ(form.hostEdit()->text(), QStringLiteral("192.168.0.101"));
  EXPECT_EQ(form.portEdit()->text(), QStringLiteral("1080"));
  EXPECT_EQ(form.passwordEdit()->echoMode(), QLineEdit::Password);

  // Re-showing re-translates the list and keeps the chosen item.
  form.typeBox()->setCurrentIndex(2);
  form.passwordEdit()->setText(QStringLiteral("s3cret"));
  // Password echo mode masks the typed text in displayText().
  EXPECT_NE(form.passwordEdit()->displayText(), QStringLiteral("s3cret"));
  // Showing, hiding and showing again re-translates the type list; the chosen index 2 must survive
  // that.
  form.show();
  form.hide();
  form.show();
  EXPECT_EQ(form.typeBox()->currentIndex(), 2);
}

}  // namespace
}  // namespace qv
