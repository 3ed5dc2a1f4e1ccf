#pragma once
// A folder of made-up recordings for the recordings browser's benchmarks: `count` files named
// like the recordings of two cameras, "Garage" and "Porch" (alert and common, videos and
// snapshots mixed), each given the modification time `timeOf(i)`.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/CameraList.h"

namespace qvbench {

struct MadeUpRecordings {
  QTemporaryDir dir;
  qv::CameraList cameras;

  MadeUpRecordings(int count, const std::function<QDateTime(int)>& timeOf) {
    for (const char* title : {"Garage", "Porch"}) {
      qv::TCamera& c = cameras.append();
      c.CustomTitle = QString::fromLatin1(title);
      c.recording_OutputFolderForVideosAndSnapshots = dir.path();
    }
    for (int i = 0; i < count; ++i) {
      const QString name = QStringLiteral("%1_%2_%3.%4")
                               .arg(i % 2 ? "Garage" : "Porch", i % 3 ? "alert" : "rec")
                               .arg(i, 6, 10, QLatin1Char('0'))
                               .arg(i % 4 ? "jpg" : "avi");
      QFile f(dir.filePath(name));
      if (!f.open(QIODevice::WriteOnly)) continue;
      f.setFileTime(timeOf(i), QFileDevice::FileModificationTime);
    }
  }
};

}  // namespace qvbench
