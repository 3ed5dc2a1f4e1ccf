#pragma once
// Shared pieces of the player window tests: cameras over a temporary folder, files with chosen
// modification times, a prompt that records the boxes, the grid read back as shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "core/CameraList.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Prompt.h"
#include "platform/Log.h"

namespace playerform {

class RecordingPrompt final : public qv::Prompt {
public:
  QStringList errors;
  void showError(const QString& text) override { errors << text; }
  void warn(const QString&) override {}
  void inform(const QString&) override {}
  bool askYesNo(const QString&, bool safeDefault) override { return safeDefault; }
  bool askErrorYesNo(const QString&, bool safeDefault) override { return safeDefault; }
  void trayBalloon(const QString&, const QString&) override {}
};

class PlayerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qv::setErrorReportPrompt(&prompt);
    qv::setLogSink([this](const QString& line) { log << line; });
  }
  void TearDown() override {
    qv::setErrorReportPrompt(nullptr);
    qv::setLogSink(qv::LogSink());
  }

  qv::TCamera& addCamera(const QString& title, const QString& folder) {
    qv::TCamera& c = cameras.append();
    c.CustomTitle = title;
    c.recording_OutputFolderForVideosAndSnapshots = folder;
    return c;
  }

  // An empty file (or `bytes`) named `name` in the folder, last modified at `mtime`.
  QString writeFile(const QString& name, const QDateTime& mtime, const QByteArray& bytes = {}) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.flush();
    EXPECT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    f.close();
    return path;
  }

  static QStringList namesInGrid(const QTableWidget& grid) {
    QStringList out;
    for (int row = 0; row < grid.rowCount(); ++row)
      if (const QTableWidgetItem* item = grid.item(row, 2))
        out << QFileInfo(item->text()).fileName();
    return out;
  }

  // Fails the test instead of hanging it when a modal loop is entered unexpectedly.
  static void closeModalsSoon(int ms) {
    QTimer::singleShot(ms, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a modal window was opened";
        modal->close();
      }
    });
  }

  QTemporaryDir dir;
  qv::CameraList cameras;
  RecordingPrompt prompt;
  QStringList log;
};

}  // namespace playerform
