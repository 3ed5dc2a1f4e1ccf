// The package's maintainer scripts run by /bin/sh with every system command they call replaced
// by a recording fake on PATH: which commands a configure, upgrade, remove and purge run, in
// which order, and that a failed step that matters fails the script while the service helpers'
// failures do not. No real user, folder or unit is touched.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "support/TestPaths.h"

namespace {

// Each fake appends its name and arguments to $FAKE_LOG. Failure modes: FAKE_USER_EXISTS=1
// (getent finds the user), FAKE_ADDUSER_FAILS=1, FAKE_HELPER_FAILS=1 (every deb-systemd-helper
// and deb-systemd-invoke call fails), FAKE_DEBIAN_INSTALLED=1 and FAKE_WAS_ENABLED=1 (the
// helper's two questions answer yes).
const std::map<QString, QString> kFakes = {
    {"getent", "[ \"${FAKE_USER_EXISTS:-0}\" = 1 ] && exit 0\nexit 2\n"},
    {"adduser", "[ \"${FAKE_ADDUSER_FAILS:-0}\" = 1 ] && exit 1\nexit 0\n"},
    {"install", "exit 0\n"},
    {"rm", "exit 0\n"},
    {"deluser", "exit 0\n"},
    {"systemctl", "exit 0\n"},
    {"deb-systemd-invoke", "[ \"${FAKE_HELPER_FAILS:-0}\" = 1 ] && exit 1\nexit 0\n"},
    {"deb-systemd-helper",
     "[ \"${FAKE_HELPER_FAILS:-0}\" = 1 ] && exit 1\n"
     "for a in \"$@\"; do case \"$a\" in\n"
     "  debian-installed) [ \"${FAKE_DEBIAN_INSTALLED:-0}\" = 1 ]; exit $?;;\n"
     "  was-enabled) [ \"${FAKE_WAS_ENABLED:-0}\" = 1 ]; exit $?;;\n"
     "esac; done\nexit 0\n"},
};

// One scenario: the named script from packaging/debian run by /bin/sh with these arguments and
// extra environment; succeeds says whether it must end normally with exit code 0. Both calls and
// forbidden are matched with startsWith, so an entry may be a whole logged call or just its first
// words.
struct Case {
  const char* name;
  const char* script;
  QStringList arguments;
  std::map<QString, QString> environment;
  bool succeeds;
  // Calls that must appear, in this order (other calls may come between them).
  QStringList calls;
  // Calls (or their beginnings) that must not appear at all.
  QStringList forbidden;
};

// Matched literally against the calls the fakes log, so the scripts must name the unit exactly
// like this for every case that mentions it to pass.
const QString kUnit = QStringLiteral("quorvex-headless.service");

// All cases run inside one test, one after another, each with a fresh log; SCOPED_TRACE tags each
// failure with the case's name.
std::vector<Case> cases() {
  return {
      {"first install makes the home folder before the user and enables nothing",
       "postinst",
       {"configure", ""},
       {},
       true,
       {"install -d -m 0750 /var/lib/quorvex", "getent passwd quorvex",
        "adduser --system --group --home /var/lib/quorvex --no-create-home --gecos Quorvex video "
        "surveillance quorvex",
        "install -d -o quorvex -g quorvex -m 0750 /var/lib/quorvex /var/lib/quorvex/Quorvex",
        "deb-systemd-helper update-state " + kUnit},
       {"deb-systemd-helper enable", "deb-systemd-invoke", "systemctl enable", "systemctl start"}},
      {"an existing user is kept",
       "postinst",
       {"configure", "4.6"},
       {{"FAKE_USER_EXISTS", "1"}},
       true,
       {"getent passwd quorvex",
        "install -d -o quorvex -g quorvex -m 0750 /var/lib/quorvex /var/lib/quorvex/Quorvex"},
       {"adduser"}},
      {"an upgrade keeps the administrator's enablement",
       "postinst",
       {"configure", "4.6"},
       {{"FAKE_USER_EXISTS", "1"}, {"FAKE_DEBIAN_INSTALLED", "1"}, {"FAKE_WAS_ENABLED", "1"}},
       true,
       {"deb-systemd-helper debian-installed " + kUnit,
        "deb-systemd-helper --quiet was-enabled " + kUnit, "deb-systemd-helper enable " + kUnit,
        "deb-systemd-helper update-state " + kUnit},
       {"systemctl enable"}},
      {"an upgrade of a disabled service leaves it disabled",
       "postinst",
       {"configure", "4.6"},
       {{"FAKE_USER_EXISTS", "1"}, {"FAKE_DEBIAN_INSTALLED", "1"}},
       true,
       {"deb-systemd-helper --quiet was-enabled " + kUnit,
        "deb-systemd-helper update-state " + kUnit},
       {"deb-systemd-helper enable"}},
      {"a user that cannot be made fails the installation",
       "postinst",
       {"configure", ""},
       {{"FAKE_ADDUSER_FAILS", "1"}},
       false,
       {"adduser"},
       {"install -d -o quorvex"}},
      {"failing service helpers do not fail the installation",
       "postinst",
       {"configure", ""},
       {{"FAKE_HELPER_FAILS", "1"}},
       true,
       {"adduser", "deb-systemd-helper update-state " + kUnit},
       {}},
      {"remove keeps the enablement record, the user and the data",
       "postrm",
       {"remove"},
       {},
       true,
       {},
       {"deb-systemd-helper purge", "deluser", "rm "}},
      {"purge forgets the enablement but keeps the user and the recordings",
       "postrm",
       {"purge"},
       {},
       true,
       {"deb-systemd-helper purge " + kUnit},
       {"deluser", "rm "}},
      {"purge succeeds when the helper fails",
       "postrm",
       {"purge"},
       {{"FAKE_HELPER_FAILS", "1"}},
       true,
       {"deb-systemd-helper purge " + kUnit},
       {}},
      {"an upgrade does not stop the service",
       "prerm",
       {"upgrade", "4.7"},
       {},
       true,
       {},
       {"deb-systemd-invoke stop", "systemctl stop"}},
  };
}

TEST(MaintainerScripts, RunTheRightCommandsInTheRightOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString bin = dir.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  // Each fake is a shell script that first appends one line, its own name and its arguments joined
  // by spaces, to $FAKE_LOG, then runs its body; the fake's exit status is whatever the body's
  // last command returns.
  for (const auto& [name, body] : kFakes) {
    QFile fake(bin + u'/' + name);
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(("#!/bin/sh\necho \"" + name + " $*\" >> \"$FAKE_LOG\"\n" + body).toUtf8());
    fake.close();
    // The execute bit is needed because the shell's PATH search skips files that are not
    // executable; without it the real command in /usr/sbin or /bin would run instead of the fake.
    ASSERT_TRUE(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }

  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const QString log = dir.filePath(QStringLiteral("log"));
    // Removing the log keeps the previous case's calls out of this one. A script that calls no
    // fake leaves no log at all, which the read below turns into an empty list.
    QFile::remove(log);
    // An empty environment rather than the system's, so only PATH, FAKE_LOG and the case's own
    // variables reach the script; a FAKE_ variable set in the shell that runs the tests cannot
    // change a case.
    QProcessEnvironment env;
    // The fake folder comes first, so each faked name resolves to its fake; anything not faked
    // still comes from the system folders.
    env.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("FAKE_LOG"), log);
    for (const auto& [name, value] : c.environment) env.insert(name, value);
    QProcess sh;
    sh.setProcessEnvironment(env);
    sh.setProcessChannelMode(QProcess::MergedChannels);
    // The script is passed to /bin/sh as an argument rather than executed, so it needs no execute
    // bit in the source tree.
    sh.start(QStringLiteral("/bin/sh"),
             QStringList{qvtest::sourceDir() + QStringLiteral("/packaging/debian/") +
                         QString::fromUtf8(c.script)} +
                 c.arguments);
    // An ASSERT here ends the whole test, not just this case, when a script hangs past 30 seconds.
    ASSERT_TRUE(sh.waitForFinished(30000));
    const QString output = QString::fromUtf8(sh.readAll());
    // A crash counts as failure whatever the exit code says; the merged output is printed when the
    // outcome differs from succeeds.
    EXPECT_EQ(sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0, c.succeeds)
        << output.toStdString();

    QFile f(log);
    // One line per call, empty lines dropped; an unreadable or absent log gives no calls.
    const QStringList calls = f.open(QIODevice::ReadOnly)
                                  ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                  : QStringList();
    const std::string seen = calls.join(u'\n').toStdString();
    // Index just after the last matched expected call. Searching on from there enforces the order
    // while allowing other calls in between. Example: logged [install -d -m 0750 /var/lib/quorvex,
    // getent passwd quorvex, adduser …] with expected [install -d -m 0750 /var/lib/quorvex, getent
    // passwd quorvex]: the first is found at 0, next becomes 1, the second is found at 1.
    qsizetype next = 0;
    for (const QString& expected : c.calls) {
      qsizetype at = next;
      while (at < calls.size() && !calls[at].startsWith(expected)) ++at;
      // When a call is missing, at equals the list size and next becomes size + 1, so every later
      // expected call also fails here and is reported.
      EXPECT_LT(at, calls.size()) << "missing or out of order: " << expected.toStdString() << "\n"
                                  << seen;
      next = at + 1;
    }
    // Every logged call is checked against every forbidden prefix. The trailing space in "rm "
    // keeps that prefix from matching a longer command name such as rmdir.
    for (const QString& call : calls) {
      for (const QString& bad : c.forbidden)
        EXPECT_FALSE(call.startsWith(bad)) << call.toStdString();
    }
  }
}

}  // namespace
