#include "media/MediaLibrary.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <memory>

#include "camera/RecordingFileName.h"
#include "core/CameraList.h"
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

QDateTime modificationTime(const struct stat& st) {
  const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return QDateTime::fromMSecsSinceEpoch(ms);  // local time
}

void logLoadError(const QString& folder) {
  logLine(LogLevel::Error, tr(QStringLiteral("ERROR: Could not load the list of available videos and photos in directory ")) +
          withSlash(folder));
}

// Appends the recordings directly in `folder` until `files` holds `maxFiles`. False when the
// folder cannot be listed.
bool loadFolder(const QString& folder, MediaFileList& files, std::size_t maxFiles) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(QFile::encodeName(folder).constData()));
  if (!dir) return false;
  const QString prefix = withSlash(folder);
  while (files.size() < maxFiles) {
    errno = 0;
    const dirent* e = readdir(dir.get());
    if (!e) return errno == 0;
    const QString name = QFile::decodeName(e->d_name);
    if (!isRecordingFileNameOfAnyTitle(name)) continue;
    const QString path = prefix + name;
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back({path, modificationTime(st)});
  }
  return true;
}

bool hasExtension(const QString& path, QLatin1String extension) {
  return path.endsWith(extension, Qt::CaseInsensitive);
}

QDateTime midnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

}  // namespace

MediaFileList LoadAllMediaFiles(const CameraList& cameras, int maxFiles) {
  MediaFileList files;
  const std::size_t limit = std::size_t(std::clamp(maxFiles, 0, kMaxMediaFiles));
  QSet<QString> listedFolders;  // canonical paths: cameras may share a folder
  for (const auto& camera : cameras) {
    if (files.size() >= limit) break;
    const QString& folder = camera->recording_OutputFolderForVideosAndSnapshots;
    if (folder.isEmpty()) continue;  // "" would be the working directory
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty() && listedFolders.contains(canonical)) continue;
    if (!canonical.isEmpty()) listedFolders.insert(canonical);
    if (!loadFolder(folder, files, limit)) logLoadError(folder);
  }
  return files;
}

MediaFilter MediaFilter::allOf(const CameraList& cameras, const QDate& today) {
  MediaFilter filter;
  const DateBounds bounds = dateRangeBounds(DateRange::AllTime, today);
  filter.Start = bounds.Start;
  filter.End = bounds.End;
  for (const auto& camera : cameras) filter.TickedTitles << camera->CustomTitle;
  return filter;
}

bool passesFilter(const TMediaFile& file, const MediaFilter& filter) {
  const QString& path = file.FileName;
  // The grammar takes either case of the extension, so the type check does too: an ".AVI" must
  // not slip past an unticked "Video files".
  if (!filter.Snapshots && hasExtension(path, QLatin1String(".jpg"))) return false;
  if (!filter.Videos && hasExtension(path, QLatin1String(".avi"))) return false;
  if (!filter.Common && path.contains(QLatin1String("_rec_"))) return false;
  if (!filter.Alerts && path.contains(QLatin1String("_alert_"))) return false;
  if (!(filter.Start <= file.DateTimeOfCreation && file.DateTimeOfCreation <= filter.End))
    return false;
  return std::any_of(filter.TickedTitles.begin(), filter.TickedTitles.end(),
                     [&](const QString& title) { return path.contains(title + QLatin1Char('_')); });
}

void sortMediaFilesByTime(MediaFileList& files) {
  std::stable_sort(files.begin(), files.end(), [](const TMediaFile& a, const TMediaFile& b) {
    return a.DateTimeOfCreation < b.DateTimeOfCreation;
  });
}

MediaFileList FilterMediaFiles(const MediaFileList& loaded, const MediaFilter& filter) {
  MediaFileList shown;
  for (const TMediaFile& file : loaded)
    if (passesFilter(file, filter)) shown.push_back(file);
  sortMediaFilesByTime(shown);
  return shown;
}

DateBounds dateRangeBounds(int rangeIndex, const QDate& today, const QDate& from, const QDate& to) {
  switch (DateRange(rangeIndex)) {
    case DateRange::Today:
      return {midnight(today), midnight(today.addDays(1))};
    case DateRange::Yesterday:
      return {midnight(today.addDays(-1)), midnight(today)};
    case DateRange::LastWeek:
      return {midnight(today.addDays(-7)), midnight(today.addDays(1))};
    case DateRange::LastMonth:
      return {midnight(today.addDays(-30)), midnight(today.addDays(1))};
    case DateRange::LastYear:
      return {midnight(today.addDays(-365)), midnight(today.addDays(1))};
    case DateRange::CustomRange:
      return {midnight(from), midnight(to.addDays(1))};
    case DateRange::AllTime:
    default:
      return {midnight(today.addDays(-20000)), midnight(today.addDays(1))};
  }
}

namespace {

constexpr qint64 kEndMargin_ms = 100;

qint64 stepOf(qint64 duration_ms) { return duration_ms <= 0 ? 0 : (duration_ms + 10) / 20; }

}  // namespace

qint64 stepBackPosition(qint64 pos_ms, qint64 duration_ms) {
  const qint64 step = stepOf(duration_ms);
  return pos_ms > step ? pos_ms - step : 0;
}

qint64 stepForwardPosition(qint64 pos_ms, qint64 duration_ms) {
  if (duration_ms <= 0) return 0;
  // Compared before adding, so that no position can overflow.
  const qint64 step = stepOf(duration_ms);
  if (pos_ms < duration_ms - step) return std::max<qint64>(pos_ms, 0) + step;
  return std::max<qint64>(duration_ms - kEndMargin_ms, 0);
}

}  // namespace qv
