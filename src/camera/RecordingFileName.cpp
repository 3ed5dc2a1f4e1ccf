#include "camera/RecordingFileName.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/CameraList.h"

namespace qv {

namespace {

constexpr int kMinDigits = 6;

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The canonical form of a folder, empty when it does not exist.
QString canonicalFolder(const QString& folder) {
  if (folder.isEmpty()) return {};
  return QFileInfo(folder).canonicalFilePath();
}

}  // namespace

bool isRecordingFileName(const QString& fileName, const QString& title) {
  if (!fileName.startsWith(title)) return false;
  QStringView rest = QStringView(fileName).mid(title.size());
  if (rest.startsWith(QLatin1String("_alert_")))
    rest = rest.mid(7);
  else if (rest.startsWith(QLatin1String("_rec_")))
    rest = rest.mid(5);
  else
    return false;
  qsizetype digits = 0;
  while (digits < rest.size() && isAsciiDigit(rest[digits])) ++digits;
  if (digits < kMinDigits) return false;
  rest = rest.mid(digits);
  return rest.compare(QLatin1String(".avi"), Qt::CaseInsensitive) == 0 ||
         rest.compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0;
}

bool isCameraRecordingFile(const QString& path, const CameraList& cameras) {
  if (path.isEmpty()) return false;
  // lstat: a link named like a recording may point anywhere.
  struct stat st {};
  if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const QFileInfo info(path);
  const QString fileName = info.fileName();
  const QString folder = canonicalFolder(info.absolutePath());
  if (folder.isEmpty()) return false;
  for (const auto& camera : cameras) {
    if (!isRecordingFileName(fileName, camera->CustomTitle)) continue;
    if (canonicalFolder(camera->recording_OutputFolderForVideosAndSnapshots) == folder) return true;
  }
  return false;
}

bool isRecordingFileNameOfAnyTitle(const QString& fileName) {
  // After the kind come only digits and the extension, so the kind is its last occurrence.
  for (const QLatin1String kind : {QLatin1String("_alert_"), QLatin1String("_rec_")}) {
    const qsizetype at = fileName.lastIndexOf(kind);
    if (at >= 0 && isRecordingFileName(fileName, fileName.left(at))) return true;
  }
  return false;
}

}  // namespace qv
