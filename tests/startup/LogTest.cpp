// The event log seen from code without a window: links travel beside the text, and the default
// sink (the headless program's standard output) prints the line as shown.
#include "platform/Log.h"
#include "startup/StdoutCapture.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Parts {
  QString text;
  QString link;
};

class LogTest : public ::testing::Test {
protected:
  void TearDown() override { qv::setLogSink({}); }
};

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

}  // namespace
