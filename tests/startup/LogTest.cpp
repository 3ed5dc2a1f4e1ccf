// The event log seen from code without a window: links travel beside the text, and the default
// sink (the headless program's standard output) prints the line as shown; control characters
// from outside text are escaped on every way out; under the journal each line carries its
// priority, and so do Qt's own messages.
#include "platform/Log.h"
#include "startup/StdoutCapture.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <optional>

namespace {

struct Parts {
  QString text;
  QString link;
};

// Sets or removes an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<QByteArray> value) : m_name(name) {
    if (qEnvironmentVariableIsSet(name)) m_old = qgetenv(name);
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      qputenv(m_name, *m_old);
    else
      qunsetenv(m_name);
  }

private:
  const char* m_name;
  std::optional<QByteArray> m_old;
};

class LogTest : public ::testing::Test {
protected:
  void TearDown() override { qv::setLogSink({}); }
  // The tests may themselves run under a service: a terminal unless a test says otherwise.
  ScopedEnv terminal{"JOURNAL_STREAM", std::nullopt};
};

QStringList capturedLines(qvtest::StdoutCapture& out) {
  return QString::fromUtf8(out.finish()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(LogTest, OnlyLogLineWithLinkCarriesALink) {
  std::vector<Parts> got;
  qv::setLogSink([&](const QString& text, const QString& link) { got.push_back({text, link}); });
  qv::logLine(QStringLiteral("SMS from +15550100: Output file: /home/u/x.desktop"));
  qv::logLine(QStringLiteral("Web access configured successfully: http://203.0.113.9/"));
  qv::logLineWithLink(QStringLiteral("Output file: "), QStringLiteral("/rec/a.avi"));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, QStringLiteral("SMS from +15550100: Output file: /home/u/x.desktop"));
  EXPECT_TRUE(got[0].link.isEmpty());
  EXPECT_TRUE(got[1].link.isEmpty());
  EXPECT_EQ(got[2].text, QStringLiteral("Output file: "));
  EXPECT_EQ(got[2].link, QStringLiteral("/rec/a.avi"));
}

TEST_F(LogTest, ALineSinkGetsTheLineAsShown) {
  QStringList lines;
  qv::setLogSink([&](const QString& line) { lines << line; });
  qv::logLine(QStringLiteral("plain"));
  qv::logLineWithLink(QStringLiteral("Output file: "), QStringLiteral("/rec/a.avi"));
  EXPECT_EQ(lines, (QStringList{QStringLiteral("plain"), QStringLiteral("Output file: /rec/a.avi")}));
}

TEST_F(LogTest, DefaultSinkPrintsDatedLinesWithTheirLinks) {
  qvtest::StdoutCapture out;
  ASSERT_TRUE(out.active());
  qv::logLine(QStringLiteral("Program is started and configured"));
  qv::logLineWithLink(QStringLiteral("Output file: "), QStringLiteral("/rec/a.avi"));
  const QStringList lines = QString::fromUtf8(out.finish()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
  const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)$"));
  const auto body = [&](const QString& line) { return dated.match(line).captured(1); };
  EXPECT_EQ(body(lines[0]), QStringLiteral("Program is started and configured"));
  EXPECT_EQ(body(lines[1]), QStringLiteral("Output file: /rec/a.avi"));
}

// Camera titles from files, SMS texts and web user names reach the log: none of them may write
// a second line or send escape sequences to the terminal.
TEST_F(LogTest, ControlCharactersAreEscapedBeforeAnySink) {
  const struct {
    const char* name;
    QString raw;
    QString shown;
  } cases[] = {
      {"plain text is untouched", QStringLiteral("Monitoring is started on camera Yard"),
       QStringLiteral("Monitoring is started on camera Yard")},
      {"line feed would forge a line", QStringLiteral("Yard\n2026-01-01 00:00:00 Program is started"),
       QStringLiteral("Yard\\n2026-01-01 00:00:00 Program is started")},
      {"carriage return and tab", QStringLiteral("a\rb\tc"), QStringLiteral("a\\rb\\tc")},
      {"terminal escape sequence", QStringLiteral("\x1b[2J\x1b]0;owned\x07"),
       QStringLiteral("\\x1b[2J\\x1b]0;owned\\x07")},
      {"NUL", QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("\\x00x")},
      {"DEL", QStringLiteral("a\x7f"), QStringLiteral("a\\x7f")},
      {"C1 controls (NEL, CSI)", QString(QChar(0x85)) + QChar(0x9b) + u'm',
       QStringLiteral("\\x85\\x9bm")},
      {"line and paragraph separators", QString(QChar(0x2028)) + u'x' + QChar(0x2029),
       QStringLiteral("\\u2028x\\u2029")},
      {"printable non-ASCII is kept", QStringLiteral("Caméra Süd 日本 \U0001F4F7") + QChar(0xa0),
       QStringLiteral("Caméra Süd 日本 \U0001F4F7") + QChar(0xa0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Parts> got;
    qv::setLogSink([&](const QString& text, const QString& link) { got.push_back({text, link}); });
    qv::logLine(c.raw);
    qv::logLine(qv::LogLevel::Error, c.raw);
    qv::logLineWithLink(c.raw + u' ', QStringLiteral("/rec/Yard_alert_000001.avi"));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].text, c.shown);
    EXPECT_EQ(got[1].text, c.shown);
    EXPECT_EQ(got[2].text, c.shown + u' ');
    EXPECT_EQ(got[2].link, QStringLiteral("/rec/Yard_alert_000001.avi"));

    qv::setLogSink({});
    qvtest::StdoutCapture out;
    ASSERT_TRUE(out.active());
    qv::logLine(c.raw);
    const QStringList lines = capturedLines(out);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[0].endsWith(u' ' + c.shown)) << lines[0].toStdString();
  }
}

// The window's log opens the link, so it gets it as the program made it; standard output only
// shows it, and there a path with a line break stays on its line.
TEST_F(LogTest, TheLinkIsPassedOnWholeAndPrintedEscaped) {
  const QString path = QStringLiteral("/rec/a\nb.avi");
  QString sinkLink;
  qv::setLogSink([&](const QString&, const QString& link) { sinkLink = link; });
  qv::logLineWithLink(QStringLiteral("Output file: "), path);
  EXPECT_EQ(sinkLink, path);

  qv::setLogSink({});
  qvtest::StdoutCapture out;
  ASSERT_TRUE(out.active());
  qv::logLineWithLink(QStringLiteral("Output file: "), path);
  const QStringList lines = capturedLines(out);
  ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Output file: /rec/a\\nb.avi"))) << lines[0].toStdString();
}

// Under systemd (JOURNAL_STREAM set) the journal stamps the lines itself and reads "<N>" as the
// priority, so `journalctl -p err` finds the errors.
TEST_F(LogTest, UnderTheJournalEachLineCarriesItsPriorityInsteadOfTheDate) {
  ScopedEnv journal("JOURNAL_STREAM", QByteArray("8:12345"));
  qvtest::StdoutCapture out;
  ASSERT_TRUE(out.active());
  qv::logLine(qv::LogLevel::Error, QStringLiteral("CONNECTION ERROR: Device is lost: Yard"));
  qv::logLine(qv::LogLevel::Warning, QStringLiteral("Authentication needed for camera Yard"));
  qv::logLine(qv::LogLevel::Info, QStringLiteral("Connected successfully! Yard"));
  qv::logLine(QStringLiteral("Program is started and configured"));
  qv::logLineWithLink(QStringLiteral("Output file: "), QStringLiteral("/rec/a.avi"));
  qv::logLine(qv::LogLevel::Error, QStringLiteral("ERROR: x\n<6>forged"));
  EXPECT_EQ(capturedLines(out),
            (QStringList{QStringLiteral("<3>CONNECTION ERROR: Device is lost: Yard"),
                         QStringLiteral("<4>Authentication needed for camera Yard"),
                         QStringLiteral("<6>Connected successfully! Yard"),
                         QStringLiteral("<6>Program is started and configured"),
                         QStringLiteral("<6>Output file: /rec/a.avi"),
                         QStringLiteral("<3>ERROR: x\\n<6>forged")}));
}

TEST_F(LogTest, QtMessagesGoToTheJournalWithTheirPriority) {
  qv::installQtMessageLevels();
  ScopedEnv journal("JOURNAL_STREAM", QByteArray("8:12345"));
  qvtest::StdoutCapture err(STDERR_FILENO);
  ASSERT_TRUE(err.active());
  qWarning("QStandardPaths: XDG_RUNTIME_DIR not set");
  qCritical("critical\nsecond line");
  qInfo("info");
  qDebug("debug");
  EXPECT_EQ(capturedLines(err), (QStringList{QStringLiteral("<4>QStandardPaths: XDG_RUNTIME_DIR not set"),
                                             QStringLiteral("<3>critical\\nsecond line"),
                                             QStringLiteral("<6>info"), QStringLiteral("<6>debug")}));
}

TEST_F(LogTest, AFatalQtMessageIsAnErrorInTheJournal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        qputenv("JOURNAL_STREAM", "8:12345");
        qv::installQtMessageLevels();
        qFatal("cannot go on");
      },
      "<3>cannot go on");
}

QStringList gEarlierHandlerSaw;
void earlierHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
  gEarlierHandlerSaw << message;
}

// On a terminal Qt's messages go where they went before, untouched.
TEST_F(LogTest, QtMessagesOnATerminalGoToTheEarlierHandler) {
  gEarlierHandlerSaw.clear();
  qInstallMessageHandler(&earlierHandler);
  qv::installQtMessageLevels();
  qWarning("plain warning\nwith a second line");
  qInstallMessageHandler(nullptr);
  qv::installQtMessageLevels();
  EXPECT_EQ(gEarlierHandlerSaw, QStringList{QStringLiteral("plain warning\nwith a second line")});
}

}  // namespace
