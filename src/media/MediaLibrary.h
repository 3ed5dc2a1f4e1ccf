#pragma once
// The recordings browser without its window: which files the cameras have written, which of
// them the filter lets through and in what order, the date ranges of the filter, and where the
// player's step buttons jump to.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace qv {

class CameraList;

struct TMediaFile {
  QString FileName;              // full path
  QDateTime DateTimeOfCreation;  // last modification time, local time
};

using MediaFileList = std::vector<TMediaFile>;

// More files than this are not listed, so that a huge folder cannot exhaust memory.
constexpr int kMaxMediaFiles = 200000;

// Every recording and snapshot directly in the cameras' output folders, camera by camera in list
// order. Only names of the recording grammar (some title, "_alert_" or "_rec_", the number,
// ".avi" or ".jpg") are listed, so the user's own files in a shared folder never appear; a
// folder shared by several cameras is listed once. A folder that cannot be read (missing, not a
// folder, no permission) is logged and skipped; the other folders are still listed.
MediaFileList LoadAllMediaFiles(const CameraList& cameras, int maxFiles = kMaxMediaFiles);

// The filter panel's state. Start and End are inclusive.
struct MediaFilter {
  bool Videos = true;     // "Video files"
  bool Snapshots = true;  // "Snapshots"
  bool Common = true;     // "Common" (_rec_)
  bool Alerts = true;     // "Alerts" (_alert_)
  QDateTime Start;
  QDateTime End;
  QStringList TickedTitles;

  // Everything ticked, every camera's title in list order, "All time" for `today`.
  static MediaFilter allOf(const CameraList& cameras, const QDate& today);
};

// Whether one file passes the filter. A file belongs to a camera when its path contains the
// title followed by '_' (so Cam also takes MyCam_alert_000001.jpg).
bool passesFilter(const TMediaFile& file, const MediaFilter& filter);

// Sorts by time, oldest first; files of equal time keep their order.
void sortMediaFilesByTime(MediaFileList& files);

// The shown list: the files of `loaded` that pass the filter, sorted by time.
MediaFileList FilterMediaFiles(const MediaFileList& loaded, const MediaFilter& filter);

// The entries of the "Date range:" drop-down, in order.
enum class DateRange { AllTime, Today, Yesterday, LastWeek, LastMonth, LastYear, CustomRange };

struct DateBounds {
  QDateTime Start;  // inclusive
  QDateTime End;    // inclusive
};

// The bounds of a date range for `today`. CustomRange runs from `from` at midnight to `to` at
// midnight plus one day. An index outside the drop-down gives "All time".
DateBounds dateRangeBounds(int rangeIndex, const QDate& today, const QDate& from = {},
                           const QDate& to = {});
inline DateBounds dateRangeBounds(DateRange range, const QDate& today, const QDate& from = {},
                                  const QDate& to = {}) {
  return dateRangeBounds(int(range), today, from, to);
}

// The player's Step Back / Step Forward targets, all in milliseconds. The step is a twentieth of
// the duration; back stops at 0, forward past the end goes to 100 ms before it.
qint64 stepBackPosition(qint64 pos_ms, qint64 duration_ms);
qint64 stepForwardPosition(qint64 pos_ms, qint64 duration_ms);

}  // namespace qv
