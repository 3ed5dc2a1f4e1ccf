// The .deb that cpack makes from this build, unpacked into a private tree with dpkg -x: the
// files a desktop and a service need are there, every linked library is a declared dependency,
// the man page lists every option of --help, lintian, hardening-check and systemd's sandbox
// rating accept it, and the installed program runs the demo camera headless from that tree
// (finding its sounds in ../share/quorvex) and ends cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <memory>

#include "DemoStreamScript.h"
#include "ProgramProcess.h"
#include "core/CamerasFile.h"
#include "core/GlobalSettings.h"
#include "core/SettingsFile.h"
#include "support/TestPaths.h"

namespace {

// The result of runTool. exitCode stays -1 when the tool did not start, ran past its time limit or
// crashed, so a test can tell "the tool ran and failed" apart from "the tool did not run".
struct Finished {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs a program to its end with the default time limit of 60 seconds and returns its exit code
// with stdout and stderr read separately. Both streams are read only after the program has
// finished.
Finished runTool(const QString& program, const QStringList& args, int timeoutMs = 60000,
                 const QString& workingDirectory = {}) {
  QProcess p;
  // With an empty folder QProcess's default is kept, which is the test's own current directory.
  if (!workingDirectory.isEmpty()) p.setWorkingDirectory(workingDirectory);
  p.start(program, args);
  Finished r;
  // A tool that cannot be started, for example one that is not installed, gives exitCode -1, no
  // output and an err naming the program.
  if (!p.waitForStarted(10000)) {
    r.err = program + QStringLiteral(" did not start");
    return r;
  }
  if (!p.waitForFinished(timeoutMs)) {
    // On a timeout the process is killed and waited for a little longer, so it has ended before
    // the QProcess is destroyed.
    p.kill();
    p.waitForFinished(5000);
    r.err = program + QStringLiteral(" did not finish");
    return r;
  }
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  // After a crash exitCode() carries no meaning, so a crash becomes -1, the same as the cases
  // above.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

// The languages of translations/*.tsv, by their "#!id=" line: the program's own languages.
QStringList shippedLanguages() {
  // Reads only the first 4096 bytes of each .tsv file, so its "#!id=" line must come within them;
  // a file without one, or one that cannot be opened, is skipped. The name sort keeps the order
  // stable.
  QStringList ids;
  const QDir dir(qvtest::sourceDir() + QStringLiteral("/translations"));
  for (const QString& name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("^#!id=(\\S+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(f.read(4096)));
    if (id.hasMatch()) ids << id.captured(1);
  }
  return ids;
}

// One package for the whole suite: making it is the slow part.
class InstalledPackage : public ::testing::Test {
protected:
  // Builds the package once: cpack writes exactly one quorvex_*.deb into work/out, dpkg-deb -x
  // unpacks it into work/root, and its Depends field is kept. Each failure stores setupError and
  // returns, and SetUp then fails every test with that text.
  static void SetUpTestSuite() {
    work = std::make_unique<QTemporaryDir>();
    if (!work->isValid()) {
      setupError = "no temporary folder";
      return;
    }
    const QString out = work->filePath(QStringLiteral("out"));
    // Runs in the binary folder with a 150-second limit; -B sends the output into this suite's own
    // temporary folder.
    const Finished made = runTool(
        QStringLiteral(QV_CPACK),
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
         qvtest::binaryDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out},
        150000, qvtest::binaryDir());
    const QStringList debs = QDir(out).entryList({QStringLiteral("quorvex_*.deb")}, QDir::Files);
    // The output folder is new, so anything other than exactly one matching file means the build
    // of the package went wrong.
    if (made.exitCode != 0 || debs.size() != 1) {
      setupError = ("cpack failed: " + made.out + made.err).toStdString();
      return;
    }
    // The .deb path is kept for lintian and for installing the package into the booted machine.
    deb = QDir(out).filePath(debs.first());
    root = work->filePath(QStringLiteral("root"));
    const Finished unpacked =
        runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
    if (unpacked.exitCode != 0) {
      setupError = ("dpkg-deb -x failed: " + unpacked.err).toStdString();
      return;
    }
    // dpkg-deb -f prints the field followed by a newline, which trimmed() removes. When there is
    // no Depends field this is empty, and the dependency test fails on its first assertion.
    depends =
        runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")})
            .out.trimmed();
  }
  // Releasing the temporary folder deletes the package and the unpacked tree after the suite's
  // last test.
  static void TearDownTestSuite() { work.reset(); }

  void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }

  // A path under the unpacked tree's usr folder; "bin/quorvex" becomes <root>/usr/bin/quorvex.
  static QString installed(const QString& relative) {
    return root + QStringLiteral("/usr/") + relative;
  }
  static QString program() { return installed(QStringLiteral("bin/quorvex")); }

  // "a (>= 1), b | c" -> {a, b, c}
  static QSet<QString> dependencyNames() {
    QSet<QString> names;
    for (const QString& part : depends.split(QRegularExpression(QStringLiteral("[,|]")))) {
      const QString name = part.trimmed().section(u' ', 0, 0).section(u':', 0, 0);
      if (!name.isEmpty()) names.insert(name);
    }
    return names;
  }

  // Statics shared by every test in the suite, filled by SetUpTestSuite and cleared only by
  // TearDownTestSuite.
  static inline std::unique_ptr<QTemporaryDir> work;
  static inline std::string setupError;
  static inline QString deb;
  static inline QString root;
  static inline QString depends;
};

TEST_F(InstalledPackage, HoldsTheProgramItsDataAndTheDesktopAndServiceFiles) {
  EXPECT_TRUE(QFileInfo(program()).isExecutable());
  EXPECT_TRUE(
      QFileInfo(installed(QStringLiteral("share/quorvex/demo/demo-stream"))).isExecutable());
  const QStringList files = {"share/quorvex/ipcamdata.xml",
                             "share/quorvex/0.wav",
                             "share/quorvex/1.wav",
                             "share/quorvex/2.wav",
                             "share/quorvex/3.wav",
                             "share/quorvex/4.wav",
                             "share/quorvex/rec.png",
                             "share/quorvex/radar.png",
                             "share/quorvex/timer.png",
                             "share/quorvex/demo/demo.cams",
                             "share/applications/quorvex.desktop",
                             "share/metainfo/example.quorvex_software.Quorvex.metainfo.xml",
                             "share/mime/packages/quorvex.xml",
                             "share/icons/hicolor/scalable/apps/quorvex.svg",
                             "share/man/man1/quorvex.1.gz",
                             "lib/systemd/system/quorvex-headless.service",
                             "share/doc/quorvex/copyright",
                             "share/doc/quorvex/changelog.gz"};
  // Each file must be a regular file; the failing path is printed, so one missing file does not
  // hide the others.
  for (const QString& file : files) {
    EXPECT_TRUE(QFileInfo(installed(file)).isFile()) << file.toStdString();
  }
  // The translations go with the program whenever this build made them.
  if (QFileInfo::exists(qvtest::binaryDir() + QStringLiteral("/transl.dt"))) {
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("share/quorvex/transl.dt"))).isFile());
  }

  // Each PNG icon is a picture of the size its folder names: a desktop scales nothing else.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    // A missing or unreadable icon gives a null image of size 0x0, which fails the comparison as
    // well.
    const QImage icon(
        installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/quorvex.png").arg(size)));
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
  }
}

TEST_F(InstalledPackage, DesktopEntryAndMetainfoValidate) {
  const QString desktop = installed(QStringLiteral("share/applications/quorvex.desktop"));
  // Both the exit code and an empty stdout are required, so any message the validator prints fails
  // the test, even with exit code 0.
  const Finished d = runTool(QStringLiteral("desktop-file-validate"), {desktop});
  EXPECT_EQ(d.exitCode, 0) << (d.out + d.err).toStdString();
  EXPECT_TRUE(d.out.trimmed().isEmpty()) << d.out.toStdString();
  // --no-net keeps appstreamcli from making network lookups during validation.
  const Finished a = runTool(
      QStringLiteral("appstreamcli"),
      {QStringLiteral("validate"), QStringLiteral("--no-net"),
       installed(QStringLiteral("share/metainfo/example.quorvex_software.Quorvex.metainfo.xml"))});
  EXPECT_EQ(a.exitCode, 0) << (a.out + a.err).toStdString();

  // The entry starts the installed program and shows the installed icon.
  QFile f(desktop);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString entry = QString::fromUtf8(f.readAll());
  // Exec must start with the bare name quorvex followed by a space or the end of the line, so
  // arguments are allowed but a full path is not.
  EXPECT_TRUE(entry.contains(QRegularExpression(QStringLiteral("^Exec=quorvex( |$)"),
                                                QRegularExpression::MultilineOption)));
  EXPECT_TRUE(entry.contains(
      QRegularExpression(QStringLiteral("^Icon=quorvex$"), QRegularExpression::MultilineOption)));

  // A menu shows the entry in every language the program speaks.
  QFile m(
      installed(QStringLiteral("share/metainfo/example.quorvex_software.Quorvex.metainfo.xml")));
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  const QString metainfo = QString::fromUtf8(m.readAll());
  const QString english = QStringLiteral("Watch cameras, detect motion, record and send alerts");
  const QStringList languages = shippedLanguages();
  // At least six languages, so the checks below cannot pass without checking anything when the
  // .tsv files are not found or none has an id line.
  ASSERT_GE(languages.size(), 6);
  for (const QString& language : languages) {
    // Each language needs its own GenericName[lang] and Comment[lang] line whose text differs from
    // the English summary; a copy of the English text fails.
    for (const QString& key : {QStringLiteral("GenericName"), QStringLiteral("Comment")}) {
      const QRegularExpressionMatch line =
          QRegularExpression(
              QStringLiteral("^%1\\[%2\\]=(.+)$").arg(key, QRegularExpression::escape(language)),
              QRegularExpression::MultilineOption)
              .match(entry);
      EXPECT_TRUE(line.hasMatch())
          << key.toStdString() << "[" << language.toStdString() << "] is missing";
      EXPECT_NE(line.captured(1), english)
          << key.toStdString() << "[" << language.toStdString() << "]";
    }
    // The summary is matched by its exact text, attribute written as xml:lang="…" in double
    // quotes; any other way of writing it does not match.
    const QRegularExpressionMatch summary =
        QRegularExpression(QStringLiteral("<summary xml:lang=\"%1\">([^<]+)</summary>")
                               .arg(QRegularExpression::escape(language)))
            .match(metainfo);
    EXPECT_TRUE(summary.hasMatch())
        << "metainfo summary for " << language.toStdString() << " is missing";
    EXPECT_NE(summary.captured(1), english) << language.toStdString();
  }
}

TEST_F(InstalledPackage, ServiceRunsHeadlessAsItsOwnUserInASandbox) {
  QFile f(installed(QStringLiteral("lib/systemd/system/quorvex-headless.service")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString unit = QString::fromUtf8(f.readAll());
  // Each line must appear as a whole line exactly as written: the escaped text sits between ^ and
  // $ in multiline mode.
  const QStringList lines = {"ExecStart=/usr/bin/quorvex --headless --start-monitoring",
                             "User=quorvex",
                             "Restart=on-failure",
                             "KillSignal=SIGTERM",
                             "ProtectSystem=strict",
                             "NoNewPrivileges=yes",
                             "PrivateTmp=yes",
                             "ReadWritePaths=/var/lib/quorvex",
                             "StateDirectory=quorvex",
                             "Environment=XDG_DATA_HOME=/var/lib/quorvex",
                             "RuntimeDirectoryMode=0700"};
  for (const QString& line : lines) {
    EXPECT_TRUE(unit.contains(QRegularExpression(
        QStringLiteral("^") + QRegularExpression::escape(line) + QStringLiteral("$"),
        QRegularExpression::MultilineOption)))
        << line.toStdString();
  }
  // TimeoutStopSec must be written as a bare number of seconds; a value with a unit, such as
  // "30s", does not match and the test stops here.
  const QRegularExpressionMatch stop = QRegularExpression(QStringLiteral("^TimeoutStopSec=(\\d+)$"),
                                                          QRegularExpression::MultilineOption)
                                           .match(unit);
  ASSERT_TRUE(stop.hasMatch());
  // The clean end completes a recording; it needs a few seconds.
  EXPECT_GE(stop.captured(1).toInt(), 15);
}

// Debian's own judges of a package: lintian's policy checks, hardening-check's look at the
// program's machine code, and systemd's rating of the service's sandbox.
TEST_F(InstalledPackage, LintianFindsNoErrorsWarningsOrPedanticComplaints) {
  // --tag-display-limit 0 lifts lintian's limit on how often one tag is shown, so every instance
  // is listed; lintian gets up to five minutes.
  const Finished lintian =
      runTool(QStringLiteral("lintian"),
              {QStringLiteral("--pedantic"), QStringLiteral("--tag-display-limit"),
               QStringLiteral("0"), deb},
              300000);
  // -1 means lintian did not run at all; real findings are judged on its output below.
  ASSERT_NE(lintian.exitCode, -1) << lintian.err.toStdString();
  QStringList complaints;
  for (const QString& line : lintian.out.split(u'\n')) {
    // Only lines that begin with "E: ", "W: " or "P: " are counted as complaints; the exit code is
    // still checked on its own below.
    if (QRegularExpression(QStringLiteral("^[EWP]: ")).match(line).hasMatch()) complaints << line;
  }
  EXPECT_TRUE(complaints.isEmpty()) << complaints.join(u'\n').toStdString();
  EXPECT_EQ(lintian.exitCode, 0) << (lintian.out + lintian.err).toStdString();
}

TEST_F(InstalledPackage, ProgramIsBuiltWithDebiansHardening) {
  // The control-flow marker needs every linked object to carry it, and Debian 12's C start-up
  // files do not, so no program linked there gets it; the rest must all be present.
  const Finished check =
      runTool(QStringLiteral("hardening-check"), {QStringLiteral("--nocfprotection"), program()});
  EXPECT_EQ(check.exitCode, 0) << (check.out + check.err).toStdString();
  for (const QString& feature :
       {QStringLiteral("Position Independent Executable"), QStringLiteral("Stack protected"),
        QStringLiteral("Fortify Source functions"), QStringLiteral("Read-only relocations"),
        QStringLiteral("Immediate binding")}) {
    // Each feature must have a line of its own that begins with a space, the feature's name and ":
    // yes".
    EXPECT_TRUE(check.out.contains(QRegularExpression(
        QStringLiteral("^ ") + QRegularExpression::escape(feature) + QStringLiteral(": yes"),
        QRegularExpression::MultilineOption)))
        << feature.toStdString() << "\n"
        << check.out.toStdString();
  }
}

TEST_F(InstalledPackage, ServiceSandboxRatesAtMostTwoAndAHalf) {
  const QString unit = installed(QStringLiteral("lib/systemd/system/quorvex-headless.service"));
  // --offline=true rates the unit file without asking a running systemd.
  const Finished rating =
      runTool(QStringLiteral("systemd-analyze"),
              {QStringLiteral("security"), QStringLiteral("--offline=true"), unit});
  ASSERT_EQ(rating.exitCode, 0) << (rating.out + rating.err).toStdString();
  // The rating is read with one decimal: "2.1" passes, "2.6" fails.
  const QRegularExpressionMatch overall =
      QRegularExpression(
          QStringLiteral("Overall exposure level for quorvex-headless\\.service: (\\d+\\.\\d)"))
          .match(rating.out);
  ASSERT_TRUE(overall.hasMatch()) << rating.out.toStdString();
  EXPECT_LE(overall.captured(1).toDouble(), 2.5) << rating.out.toStdString();
  // The sandbox leaves the devices the program uses: webcams and sound cards.
  EXPECT_TRUE(rating.out.contains(QStringLiteral("char-alsa:rw"))) << rating.out.toStdString();
  EXPECT_TRUE(rating.out.contains(QStringLiteral("char-video4linux:rw")))
      << rating.out.toStdString();
}

TEST_F(InstalledPackage, ManPageNamesEveryOptionOfHelpAndRendersWithoutWarnings) {
  // The options come from the installed program's own --help, so an option added to the program
  // must also be added to the page.
  const Finished help = runTool(program(), {QStringLiteral("--help")});
  ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
  const Finished page =
      runTool(QStringLiteral("gzip"),
              {QStringLiteral("-dc"), installed(QStringLiteral("share/man/man1/quorvex.1.gz"))});
  ASSERT_EQ(page.exitCode, 0);
  QString man = page.out;
  // Man source writes hyphens as \- and switches fonts with \fB, \fI and \fR; without these
  // replacements "\fB\-\-headless\fR" would never match "--headless".
  man.replace(QStringLiteral("\\-"), QStringLiteral("-"));
  man.remove(QStringLiteral("\\fB")).remove(QStringLiteral("\\fI")).remove(QStringLiteral("\\fR"));

  QStringList options;
  // The look-behind skips hyphens inside words: "read-only" in the help text gives no "-only",
  // while "--start-monitoring" is taken whole because [a-z-]* is greedy. "/hide" is taken as an
  // option of its own.
  QRegularExpressionMatchIterator it =
      QRegularExpression(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*|/hide)"))
          .globalMatch(help.out);
  while (it.hasNext()) options << it.next().captured(1);
  options.removeDuplicates();
  // At least six options, so an empty match cannot make the loop pass without checking anything.
  ASSERT_GE(options.size(), 6) << help.out.toStdString();
  for (const QString& option : options) {
    // The look-ahead keeps "--start" from being found inside "--start-monitoring".
    EXPECT_TRUE(man.contains(QRegularExpression(QStringLiteral("(?<![\\w-])") +
                                                QRegularExpression::escape(option) +
                                                QStringLiteral("(?![\\w-])"))))
        << option.toStdString() << " is missing from the man page";
  }

  QProcess groff;
  // -ww turns on every warning and -z discards the formatted output, so anything on stderr is a
  // warning about the page.
  groff.start(QStringLiteral("groff"),
              {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z")});
  ASSERT_TRUE(groff.waitForStarted());
  groff.write(page.out.toUtf8());
  // Closing the write channel sends end of input; groff would otherwise wait for more and never
  // finish.
  groff.closeWriteChannel();
  ASSERT_TRUE(groff.waitForFinished(30000));
  EXPECT_EQ(groff.exitCode(), 0);
  EXPECT_TRUE(groff.readAllStandardError().isEmpty());
}

// The package owning a library file, whichever of /lib and /usr/lib dpkg recorded it under.
QString owningPackage(const QString& path) {
  // Tries the path and its canonical form, each with /usr added or removed, because dpkg may have
  // recorded the file under either. Example: /lib/x86_64-linux-gnu/libz.so.1 is also tried as
  // /usr/lib/x86_64-linux-gnu/libz.so.1. The loop runs over a copy, because it appends to
  // candidates.
  QStringList candidates = {path, QFileInfo(path).canonicalFilePath()};
  for (const QString& p : QStringList(candidates)) {
    candidates << (p.startsWith(QStringLiteral("/usr/")) ? p.mid(4) : QStringLiteral("/usr") + p);
  }
  for (const QString& p : candidates) {
    const Finished r = runTool(QStringLiteral("dpkg-query"), {QStringLiteral("-S"), p});
    // The first query that succeeds wins. dpkg-query -S prints "package: path", or "package:arch:
    // path"; the text before the first colon is the package name in both forms.
    if (r.exitCode == 0) return r.out.section(u':', 0, 0).trimmed();
  }
  return {};
}

TEST_F(InstalledPackage, DependsNamesThePackageOfEveryLibraryAndPluginTheProgramNeeds) {
  const QSet<QString> names = dependencyNames();
  ASSERT_FALSE(names.isEmpty());

  // The NEEDED entries are the libraries the program links directly; ldd then shows where each one
  // is found on this machine.
  const Finished elf = runTool(QStringLiteral("readelf"), {QStringLiteral("-d"), program()});
  ASSERT_EQ(elf.exitCode, 0);
  QStringList needed;
  QRegularExpressionMatchIterator it =
      QRegularExpression(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"))
          .globalMatch(elf.out);
  while (it.hasNext()) needed << it.next().captured(1);
  // At least ten, so a change in readelf's output format cannot leave the list empty and let the
  // loop pass without checking anything.
  ASSERT_GE(needed.size(), 10) << elf.out.toStdString();

  const Finished ldd = runTool(QStringLiteral("ldd"), {program()});
  ASSERT_EQ(ldd.exitCode, 0) << ldd.err.toStdString();
  EXPECT_FALSE(ldd.out.contains(QStringLiteral("not found"))) << ldd.out.toStdString();
  for (const QString& library : needed) {
    // The library's name at the start of a line or after white space, followed by " => " and the
    // path it resolves to.
    const QRegularExpressionMatch where =
        QRegularExpression(QStringLiteral("(?:^|\\s)") + QRegularExpression::escape(library) +
                           QStringLiteral(" => (\\S+)"))
            .match(ldd.out);
    // The dynamic loader itself is named by its path, not resolved; libc6 brings it.
    if (!where.hasMatch() && library.startsWith(QStringLiteral("ld-linux"))) continue;
    ASSERT_TRUE(where.hasMatch()) << library.toStdString();
    // A library file no package owns yields an empty name and stops the test.
    const QString package = owningPackage(where.captured(1));
    ASSERT_FALSE(package.isEmpty()) << where.captured(1).toStdString();
    EXPECT_TRUE(names.contains(package))
        << library.toStdString() << " comes from " << package.toStdString()
        << ", which Depends lacks: " << depends.toStdString();
  }

  // Loaded by Qt at run time, never linked: the toolbar's SVG icons and the platforms.
  const QString plugins = QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins/");
  for (const QString& plugin :
       {QStringLiteral("iconengines/libqsvgicon.so"), QStringLiteral("platforms/libqoffscreen.so"),
        QStringLiteral("platforms/libqxcb.so")}) {
    if (!QFileInfo::exists(plugins + plugin)) continue;  // another architecture
    const QString package = owningPackage(plugins + plugin);
    // An empty package name, from a plugin file no package owns, is never in names and fails here.
    EXPECT_TRUE(names.contains(package))
        << plugin.toStdString() << " comes from " << package.toStdString();
  }
}

TEST_F(InstalledPackage, InstalledProgramReadsSettingsAndTheDemoCameraFile) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  qv::TGlobalSettings settings = qv::defaultGlobalSettings(0);
  // A value other than the default, so reading the right port back proves that the installed
  // program decoded this file and did not fall back to its defaults.
  settings.WebAccess_Port = 8123;
  const QString settingsFile = tmp.filePath(QStringLiteral("settings.dat"));
  QFile f(settingsFile);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(qv::encodeSettingsFile(settings));
  f.close();

  const Finished dump = runTool(program(), {QStringLiteral("--dump-settings"), settingsFile});
  ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
  const QJsonObject json = QJsonDocument::fromJson(dump.out.toUtf8()).object();
  // dump.out is parsed as JSON; text that is not JSON gives an empty object and the check fails.
  EXPECT_EQ(json.value(QStringLiteral("WebAccess_Port")).toInt(), 8123) << dump.out.toStdString();

  // The shipped demo file points at the shipped demo stream's default port.
  const qvtest::DemoStreamAddress stream =
      qvtest::demoStreamAddress(installed(QStringLiteral("share/quorvex/demo/demo-stream")));
  // 0 means the script could not be read or has no default-port line.
  ASSERT_GT(stream.port, 0);
  const Finished cams =
      runTool(program(), {QStringLiteral("--dump-cameras"),
                          installed(QStringLiteral("share/quorvex/demo/demo.cams"))});
  ASSERT_EQ(cams.exitCode, 0) << cams.err.toStdString();
  // The port is matched as the JSON string it is in the dump, written with a space after the
  // colon.
  EXPECT_TRUE(cams.out.contains(QStringLiteral("\"ipcam_Port\": \"%1\"").arg(stream.port)))
      << cams.out.toStdString();
  EXPECT_TRUE(cams.out.contains(QStringLiteral("\"CustomTitle\": \"Demo\"")));
}

// The installed demo stream script in a session of its own, so that its ffmpeg ends with it.
class DemoStream {
public:
  // PORT in the environment takes the place of the script's default port. setsid in the child
  // gives it a session and process group of its own, whose id is its pid, so the destructor's
  // kill(-pid) also reaches the ffmpeg it starts.
  bool start(const QString& script, int port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PORT"), QString::number(port));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start(script, {});
    return m_process.waitForStarted(10000);
  }
  // SIGTERM to the whole group first; SIGKILL only when the group has not ended within 10 seconds.
  ~DemoStream() {
    if (m_process.state() == QProcess::NotRunning) return;
    ::kill(-pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10000)) {
      ::kill(-pid_t(m_process.processId()), SIGKILL);
      m_process.waitForFinished(5000);
    }
  }

private:
  QProcess m_process;
};

// Port 0 lets the system pick a free local port; the probe closes it on return, so the demo stream
// can bind to it. Returns 0 when no port could be had.
int freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

TEST_F(InstalledPackage, HeadlessDemoRunsFromTheInstalledTreeAndEndsCleanlyOnSigterm) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  // The installed demo camera, moved to a free port and with its alarm sound on: the sound is
  // looked up beside the program, then in ../share/quorvex.
  QFile shipped(installed(QStringLiteral("share/quorvex/demo/demo.cams")));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  qv::CamerasDecodeResult demo = qv::decodeCamerasFile(shipped.readAll(), QString());
  // The shipped demo file must decode completely and hold exactly one camera; settings[0] below
  // depends on that.
  ASSERT_TRUE(demo.complete);
  ASSERT_EQ(demo.cameras.size(), 1u);
  const int port = freePort();
  ASSERT_NE(port, 0);
  qv::TCameraSettings& camera = demo.cameras[0].settings;
  camera.ipcam_Port = QString::number(port);
  camera.alarm_PlayAudioAlarm = true;
  const QString recordings = tmp.filePath(QStringLiteral("recordings"));
  // Recordings go into the test's temporary folder, where the snapshot check below looks for them.
  camera.recording_OutputFolderForVideosAndSnapshots = recordings;
  const QString cams = tmp.filePath(QStringLiteral("demo.cams"));
  QFile copy(cams);
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write(qv::encodeCamerasFile(demo.grid, demo.cameras));
  copy.close();

  DemoStream stream;
  ASSERT_TRUE(stream.start(installed(QStringLiteral("share/quorvex/demo/demo-stream")), port));

  // Set only around start and removed straight after, so later tests in this process do not see
  // it.
  qputenv("QV_TEST_PROGRAM", program().toUtf8());
  qvtest::ProgramProcess quorvex(tmp.path());
  ASSERT_TRUE(quorvex.start({cams, QStringLiteral("--headless")}));
  qunsetenv("QV_TEST_PROGRAM");

  // In order: monitoring starts, the demo stream's motion raises an alarm, the alarm sound plays
  // and a snapshot appears; each wait has its own limit.
  EXPECT_TRUE(
      quorvex.waitForOutput(QStringLiteral("Monitoring is started on camera Demo"), 1, 30000))
      << quorvex.output().toStdString();
  EXPECT_TRUE(quorvex.waitForOutput(QStringLiteral("ALARM on camera Demo"), 1, 30000))
      << quorvex.output().toStdString();
  EXPECT_TRUE(quorvex.waitForOutput(QStringLiteral("Sirene is"), 1, 10000))
      << quorvex.output().toStdString();
  EXPECT_TRUE(qvtest::waitUntil(
      [&] {
        return !QDir(recordings).entryList({QStringLiteral("Demo_*.jpg")}, QDir::Files).isEmpty();
      },
      15000))
      << quorvex.output().toStdString();

  EXPECT_TRUE(quorvex.terminate(30000)) << quorvex.output().toStdString();
  const QString log = quorvex.output();
  // With the alarm sound turned on above, no "was not found" in the log means the sound file was
  // found from the installed tree.
  EXPECT_FALSE(log.contains(QStringLiteral("was not found"))) << log.toStdString();
  EXPECT_TRUE(QFileInfo::exists(quorvex.dataDirectory() + QStringLiteral("/cameras.dat")));
}

// This machine's own OS tree booted by systemd in systemd-nspawn: read-only below a tmpfs
// overlay, so nothing done inside reaches the real files, and with a network of its own.
class BootedCopyOfThisMachine {
public:
  explicit BootedCopyOfThisMachine(const QString& dir) : m_dir(dir) {}
  // Powers the machine off through its leader when that is known, kills nspawn if it has not ended
  // within 60 seconds, then lazily unmounts in reverse order, overlay before the tmpfs that holds
  // its upper layer.
  ~BootedCopyOfThisMachine() {
    if (m_nspawn.state() != QProcess::NotRunning) {
      if (!m_leader.isEmpty())
        run({QStringLiteral("systemctl"), QStringLiteral("poweroff")}, 30000);
      if (!m_nspawn.waitForFinished(60000)) {
        m_nspawn.kill();
        m_nspawn.waitForFinished(10000);
      }
    }
    for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it) {
      runTool(QStringLiteral("umount"), {QStringLiteral("-l"), *it});
    }
  }

  // The overlay's mount point; a file written below it lands in the tmpfs and is seen inside the
  // machine at the same relative path.
  QString root() const { return m_dir + QStringLiteral("/root"); }

  // The overlay; an error text when this machine cannot make one.
  QString mountRoot() {
    // Mounts a 2 GB tmpfs at upper, then an overlay at root() with / as its read-only lower layer
    // and upper/u and upper/w as its upper and work folders. The tmpfs must come first, because
    // both folders live in it. An empty string means success.
    const QString upper = m_dir + QStringLiteral("/upper");
    if (!QDir().mkpath(upper) || !QDir().mkpath(root())) return QStringLiteral("no folders");
    if (!mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                QStringLiteral("size=2G"), QStringLiteral("tmpfs"), upper})) {
      return QStringLiteral("cannot mount a tmpfs");
    }
    QDir().mkpath(upper + QStringLiteral("/u"));
    QDir().mkpath(upper + QStringLiteral("/w"));
    if (!mount({QStringLiteral("-t"), QStringLiteral("overlay"), QStringLiteral("overlay"),
                QStringLiteral("-o"),
                QStringLiteral("lowerdir=/,upperdir=%1/u,workdir=%1/w").arg(upper), root()})) {
      return QStringLiteral("cannot mount an overlay on /");
    }
    // A machine id of its own, or nspawn refuses to link the journals.
    QFile id(root() + QStringLiteral("/etc/machine-id"));
    if (!id.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return QStringLiteral("no machine id");
    // Id128 is 32 hex digits without braces or hyphens, the form /etc/machine-id holds; a fresh
    // one each run.
    id.write(QUuid::createUuid().toString(QUuid::Id128).toLatin1() + '\n');
    return {};
  }

  bool boot() {
    m_nspawn.setProcessChannelMode(QProcess::MergedChannels);
    // The machine name carries the test's pid, so parallel runs do not clash. --register=no and
    // --keep-unit keep it out of the host's machine registration, and --private-network gives it a
    // network of its own.
    m_nspawn.start(
        QStringLiteral("systemd-nspawn"),
        {QStringLiteral("-D"), root(), QStringLiteral("--machine=qvtest%1").arg(::getpid()),
         QStringLiteral("--register=no"), QStringLiteral("--keep-unit"),
         QStringLiteral("--link-journal=no"), QStringLiteral("--private-network"),
         QStringLiteral("--console=passive"), QStringLiteral("--boot")});
    if (!m_nspawn.waitForStarted(10000)) return false;
    // nspawn's first child may be a helper that hands over to the container's init, so the
    // leader is looked up again until systemd answers through it.
    return qvtest::waitUntil(
               [&] {
                 // If nspawn has already ended, true stops the wait, and the state check after
                 // waitUntil turns the result into false.
                 if (m_nspawn.state() == QProcess::NotRunning) return true;
                 // The first child of nspawn, looked up again on each try, because the first child
                 // may hand over to another process before systemd starts.
                 m_leader =
                     runTool(QStringLiteral("ps"),
                             {QStringLiteral("-o"), QStringLiteral("pid="),
                              QStringLiteral("--ppid"), QString::number(m_nspawn.processId())})
                         .out.trimmed()
                         .section(u'\n', 0, 0)
                         .trimmed();
                 if (m_leader.isEmpty()) return false;
                 const QString state =
                     run({QStringLiteral("systemctl"), QStringLiteral("is-system-running")})
                         .out.trimmed();
                 // "degraded" counts as booted too: systemd is up even when some unit of the
                 // copied system has failed.
                 return state == QStringLiteral("running") || state == QStringLiteral("degraded");
               },
               120000) &&
           m_nspawn.state() != QProcess::NotRunning;
  }

  // A command inside the booted machine, with a clean environment.
  Finished run(const QStringList& command, int timeoutMs = 120000) {
    // nsenter -a enters every namespace of the leader; env -i clears the environment, so only the
    // given PATH and the non-interactive setting for dpkg reach the command.
    return runTool(QStringLiteral("nsenter"),
                   QStringList{QStringLiteral("-t"), m_leader, QStringLiteral("-a"),
                               QStringLiteral("--"), QStringLiteral("env"), QStringLiteral("-i"),
                               QStringLiteral("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                               QStringLiteral("DEBIAN_FRONTEND=noninteractive")} +
                       command,
                   timeoutMs);
  }

  // Only what nspawn has printed and not yet been read.
  QString bootLog() { return QString::fromUtf8(m_nspawn.readAll()); }

private:
  bool mount(const QStringList& args) {
    // The target, the last argument, is recorded only when the mount succeeded, so the destructor
    // unmounts only what this object mounted.
    if (runTool(QStringLiteral("mount"), args).exitCode != 0) return false;
    m_mounts << args.last();
    return true;
  }

  QString m_dir;
  QStringList m_mounts;
  QProcess m_nspawn;
  QString m_leader;
};

// The service as systemd starts it, under its whole sandbox: installed from the package, the
// demo camera as its stored cameras and its web site on, it serves /test, records the demo
// stream's motion, runs without capabilities behind its system call filter, and stops cleanly.
TEST_F(InstalledPackage, ServiceWorksUnderSystemdInItsSandbox) {
  // Skipped rather than failed when the machine cannot run it: it needs root to mount and boot the
  // copy.
  if (::geteuid() != 0 ||
      QStandardPaths::findExecutable(QStringLiteral("systemd-nspawn")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("nsenter")).isEmpty()) {
    GTEST_SKIP() << "needs root, systemd-nspawn (systemd-container) and nsenter";
  }
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  BootedCopyOfThisMachine machine(tmp.path());
  const QString overlay = machine.mountRoot();
  // A failed overlay also skips, with the reason mountRoot gave.
  if (!overlay.isEmpty()) GTEST_SKIP() << overlay.toStdString();

  // The package and the service's data, put where the machine sees them as /root/qvtest.
  const QString inside = QStringLiteral("/root/qvtest");
  // Written below root(), which is the overlay's tmpfs layer, so the files appear inside the
  // machine at /root/qvtest while the real /root stays unchanged.
  ASSERT_TRUE(QDir().mkpath(machine.root() + inside));
  ASSERT_TRUE(QFile::copy(deb, machine.root() + inside + QStringLiteral("/quorvex.deb")));
  qv::TGlobalSettings settings = qv::defaultGlobalSettings(0);
  // LAN access on and port 8099, the port the curl below asks for /test.
  settings.WebAccess_AllowAccessFromLAN = true;
  settings.WebAccess_Port = 8099;
  QFile settingsFile(machine.root() + inside + QStringLiteral("/settings.dat"));
  ASSERT_TRUE(settingsFile.open(QIODevice::WriteOnly));
  settingsFile.write(qv::encodeSettingsFile(settings));
  settingsFile.close();

  ASSERT_TRUE(machine.boot()) << machine.bootLog().right(4000).toStdString();
  // dpkg -i also runs the maintainer scripts, which make the quorvex user and
  // /var/lib/quorvex/Quorvex; the copies below need both.
  const Finished installed = machine.run(
      {QStringLiteral("dpkg"), QStringLiteral("-i"), inside + QStringLiteral("/quorvex.deb")},
      300000);
  ASSERT_EQ(installed.exitCode, 0) << (installed.out + installed.err).toStdString();
  const QString data = QStringLiteral("/var/lib/quorvex/Quorvex/");
  // Owned by quorvex with mode 0600; the journal is later checked for having no "wrong
  // permissions" message.
  for (const auto& [from, to] :
       {std::pair{inside + QStringLiteral("/settings.dat"), data + QStringLiteral("settings.dat")},
        std::pair{QStringLiteral("/usr/share/quorvex/demo/demo.cams"),
                  data + QStringLiteral("cameras.dat")}}) {
    const Finished copied =
        machine.run({QStringLiteral("install"), QStringLiteral("-o"), QStringLiteral("quorvex"),
                     QStringLiteral("-g"), QStringLiteral("quorvex"), QStringLiteral("-m"),
                     QStringLiteral("0600"), from, to});
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
  }
  // The demo stream as a transient unit with its default port, which is the port the shipped demo
  // file names, as an earlier test checks.
  ASSERT_EQ(machine
                .run({QStringLiteral("systemd-run"), QStringLiteral("--unit=qvtest-demo-stream"),
                      QStringLiteral("/usr/share/quorvex/demo/demo-stream")})
                .exitCode,
            0);
  const Finished started = machine.run({QStringLiteral("systemctl"), QStringLiteral("start"),
                                        QStringLiteral("quorvex-headless.service")});
  ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();

  const auto journal = [&] {
    return machine
        .run({QStringLiteral("journalctl"), QStringLiteral("--no-pager"), QStringLiteral("-u"),
              QStringLiteral("quorvex-headless.service")})
        .out;
  };
  // The service must have recorded the demo's motion: an alert file with .avi in its
  // snapshots_video folder within 60 seconds.
  EXPECT_TRUE(qvtest::waitUntil(
      [&] {
        const QString files =
            machine.run({QStringLiteral("ls"), data + QStringLiteral("snapshots_video")}).out;
        return files.contains(QStringLiteral("Demo_alert_")) &&
               files.contains(QStringLiteral(".avi"));
      },
      60000))
      << journal().toStdString();

  const Finished page =
      machine.run({QStringLiteral("curl"), QStringLiteral("-sS"), QStringLiteral("--fail"),
                   QStringLiteral("--max-time"), QStringLiteral("10"),
                   QStringLiteral("http://127.0.0.1:8099/test")});
  EXPECT_EQ(page.exitCode, 0) << page.err.toStdString() << journal().toStdString();
  EXPECT_FALSE(page.out.isEmpty());

  // systemctl prints 0 as MainPID when the service has no running main process.
  const QString pid =
      machine
          .run({QStringLiteral("systemctl"), QStringLiteral("show"), QStringLiteral("-p"),
                QStringLiteral("MainPID"), QStringLiteral("--value"),
                QStringLiteral("quorvex-headless.service")})
          .out.trimmed();
  ASSERT_NE(pid.toInt(), 0) << journal().toStdString();
  const QString status =
      machine.run({QStringLiteral("cat"), QStringLiteral("/proc/%1/status").arg(pid)}).out;
  // Effective and bounding capabilities all zero, no_new_privs set, and Seccomp 2, the kernel's
  // value for filter mode.
  for (const QString& line :
       {QStringLiteral("CapEff:\t0000000000000000"), QStringLiteral("CapBnd:\t0000000000000000"),
        QStringLiteral("NoNewPrivs:\t1"), QStringLiteral("Seccomp:\t2")}) {
    EXPECT_TRUE(status.contains(line)) << line.toStdString() << "\n" << status.toStdString();
  }

  ASSERT_EQ(machine
                .run({QStringLiteral("systemctl"), QStringLiteral("stop"),
                      QStringLiteral("quorvex-headless.service")})
                .exitCode,
            0);
  // Result=success and ExecMainStatus=0 after the stop show that the program ended on SIGTERM with
  // exit code 0, within the unit's stop timeout.
  const QString result =
      machine
          .run({QStringLiteral("systemctl"), QStringLiteral("show"), QStringLiteral("-p"),
                QStringLiteral("Result"), QStringLiteral("-p"), QStringLiteral("ExecMainStatus"),
                QStringLiteral("quorvex-headless.service")})
          .out;
  EXPECT_TRUE(result.contains(QStringLiteral("Result=success"))) << result.toStdString();
  EXPECT_TRUE(result.contains(QStringLiteral("ExecMainStatus=0"))) << result.toStdString();
  const QString log = journal();
  EXPECT_TRUE(log.contains(QStringLiteral("Monitoring is started on camera Demo")))
      << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("wrong permissions"))) << log.toStdString();
}

}  // namespace
