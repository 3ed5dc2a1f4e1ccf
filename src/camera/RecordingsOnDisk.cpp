#include "camera/RecordingsOnDisk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>

#include "camera/RecordingFileName.h"
#include "core/CameraList.h"
#include "core/GlobalSettings.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"

namespace qv {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

QString withSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool hasExtension(const QString& name, QLatin1String extension) {
  return name.endsWith(extension, Qt::CaseInsensitive);
}

// Regular files directly in `folder`, in the order the file system lists them. Returns false
// with errno set on failure (ENOENT for a missing folder).
bool listFiles(const QString& folder, QStringList& names) {
  names.clear();
  std::unique_ptr<DIR, DirCloser> dir(opendir(QFile::encodeName(folder).constData()));
  if (!dir) return false;
  const QString prefix = withSlash(folder);
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir.get());
    if (!e) return errno == 0;
    const QString name = QFile::decodeName(e->d_name);
    if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
    struct stat st {};
    if (stat(QFile::encodeName(prefix + name).constData(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    names << name;
  }
}

}  // namespace

bool UpdateListOfAvailableSnaphots(QStringList& list, const QString& outputFolder,
                                   const QString& customTitle) {
  list.clear();
  QStringList names;
  if (!listFiles(outputFolder, names)) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    logLine(LogLevel::Error, tr(QStringLiteral("ERROR: Could not update the list of available snapshots in directory ")) +
            withSlash(outputFolder));
    return false;
  }
  const QString start = customTitle + QLatin1Char('_');
  const QString folder = withSlash(outputFolder);
  for (const QString& name : names)
    if (name.startsWith(start) && hasExtension(name, QLatin1String(".jpg"))) list << folder + name;
  return true;
}

namespace {

// One folder's old recordings: videos first, then snapshots. `isOurs` decides by file name.
// False on the first error.
template <typename NameTest>
bool deleteOldInFolder(const QString& folder, const QDateTime& limit, NameTest isOurs,
                       int& deleted) {
  QStringList names;
  if (!listFiles(folder, names)) return false;
  for (const QLatin1String extension : {QLatin1String(".avi"), QLatin1String(".jpg")}) {
    for (const QString& name : names) {
      if (!hasExtension(name, extension) || !isOurs(name)) continue;
      const QFileInfo info(withSlash(folder) + name);
      if (!info.exists()) continue;  // already gone (a folder listed twice)
      if (!(info.lastModified() < limit)) continue;
      if (!QFile::remove(info.filePath())) return false;
      ++deleted;
    }
  }
  return true;
}

QDateTime deletionLimit(int olderThanDays, const QDateTime& now) {
  const int days = qBound(kMinAutoDeleteOlderThen_Days, olderThanDays, kMaxAutoDeleteOlderThen_Days);
  return now.addSecs(-qint64(days) * 24 * 3600);
}

}  // namespace

int deleteOldRecordings(const CameraList& cameras, int olderThanDays, const QDateTime& now) {
  const QDateTime limit = deletionLimit(olderThanDays, now);
  int deleted = 0;
  for (const auto& camera : cameras) {
    const QString& folder = camera->recording_OutputFolderForVideosAndSnapshots;
    if (folder.isEmpty()) continue;  // "" would be the working directory
    const QString& title = camera->CustomTitle;
    if (!deleteOldInFolder(folder, limit,
                           [&](const QString& name) { return isRecordingFileName(name, title); },
                           deleted))
      return deleted;
  }
  return deleted;
}

int deleteOldRecordings(const QStringList& outputFolders, int olderThanDays,
                        const QDateTime& now) {
  const QDateTime limit = deletionLimit(olderThanDays, now);
  int deleted = 0;
  for (const QString& folder : outputFolders) {
    if (folder.isEmpty()) continue;
    if (!deleteOldInFolder(folder, limit, isRecordingFileNameOfAnyTitle, deleted)) return deleted;
  }
  return deleted;
}

}  // namespace qv
