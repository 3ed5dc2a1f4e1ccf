// The language restart starts this program again with its whole command line. The test runs
// this test binary as the "program": a child run reports the arguments it sees, or relaunches
// itself once, and the grandchild reports.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/Relaunch.h"

namespace {

const char* const kReportFile = "QV_RELAUNCH_REPORT";
const char* const kStage = "QV_RELAUNCH_STAGE";

// Written aside and renamed, so the waiting test never reads half a report.
void writeReport(const QStringList& arguments) {
  const QString path = qEnvironmentVariable(kReportFile);
  QFile file(path + QStringLiteral(".part"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson());
  file.close();
  ASSERT_TRUE(file.rename(path));
}

QStringList readReport(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  for (const auto& v : QJsonDocument::fromJson(file.readAll()).array()) out << v.toString();
  return out;
}

// Not a test of its own: the body of the child runs, skipped in a normal run.
TEST(RelaunchChild, Report) {
  const QByteArray stage = qgetenv(kStage);
  if (stage.isEmpty()) GTEST_SKIP() << "runs only as a child of the tests below";
  if (stage == "relaunch") {
    // The new instance must not relaunch again.
    qputenv(kStage, "report");
    ASSERT_TRUE(qv::startNewInstance(qv::originalArguments()));
    return;
  }
  writeReport(qv::originalArguments());
}

// Arguments with spaces, an empty one, non-ASCII text, the program's own switches and the
// options Qt and GoogleTest take out of argv for themselves.
QStringList childArguments() {
  return {QStringLiteral("--gtest_filter=RelaunchChild.Report"),
          QStringLiteral("my cams/h\u00fctte.cams"),
          QStringLiteral("-hide"),
          QString(),
          QStringLiteral("--headless"),
          QStringLiteral("-platform"),
          QStringLiteral("offscreen"),
          QStringLiteral("--start-monitoring=30")};
}

QStringList runChild(const QString& stage, const QString& report) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kStage), stage);
  env.insert(QString::fromLatin1(kReportFile), report);
  child.setProcessEnvironment(env);
  // Into a file, not a pipe: a relaunched instance inherits it and outlives the child.
  const QString output = report + QStringLiteral(".out");
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.setStandardOutputFile(output);
  child.start(QCoreApplication::applicationFilePath(), childArguments());
  EXPECT_TRUE(child.waitForFinished(60000));
  QFile log(output);
  EXPECT_EQ(child.exitCode(), 0) << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : "");
  // A relaunched instance runs detached: wait for its report.
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(report) && waited.elapsed() < 60000) QThread::msleep(20);
  return readReport(report);
}

TEST(Relaunch, OriginalArgumentsAreTheCommandLineAsGiven) {
  QTemporaryDir dir;
  EXPECT_EQ(runChild(QStringLiteral("report"), dir.filePath(QStringLiteral("report.json"))),
            childArguments());
}

TEST(Relaunch, NewInstanceGetsTheWholeCommandLine) {
  QTemporaryDir dir;
  EXPECT_EQ(runChild(QStringLiteral("relaunch"), dir.filePath(QStringLiteral("report.json"))),
            childArguments());
}

}  // namespace
