#pragma once
// A camera's recordings and snapshots as files in its output folder: the list of its snapshots
// and the automatic deletion of old recordings.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace qv {

class CameraList;

// Replaces `list` with the full paths of the files in `outputFolder` (not sub-folders) whose
// names are `customTitle`, '_', anything, ".jpg", in the order the file system lists them. A
// missing folder gives an empty list; any other error is logged and leaves the list empty.
// Returns false on that error.
bool UpdateListOfAvailableSnaphots(QStringList& list, const QString& outputFolder,
                                   const QString& customTitle);

// Deletes, camera by camera in list order, in the camera's output folder (not sub-folders),
// first the videos and then the snapshots whose names follow the recording grammar for that
// camera's title (see RecordingFileName.h) and whose modification time is earlier than `now`
// minus `olderThanDays` days of 24 hours (bounded like AutoDeleteOlderThen_Days, so
// that 0 days cannot mean "everything").
// Other files in the folder are never touched. The first error ends the whole run quietly.
// Returns the number of files deleted.
int deleteOldRecordings(const CameraList& cameras, int olderThanDays,
                        const QDateTime& now = QDateTime::currentDateTime());

// The same for bare folders, where the titles are unknown: only names of the recording grammar
// for some title are deleted. Prefer the camera form, which also checks the title.
int deleteOldRecordings(const QStringList& outputFolders, int olderThanDays,
                        const QDateTime& now = QDateTime::currentDateTime());

}  // namespace qv
