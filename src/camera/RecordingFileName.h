#pragma once
// The names the engine gives a camera's recordings and snapshots: title, "_alert_" or "_rec_",
// the sequence number and the extension. Everything that deletes or hands out files by name
// checks them against this grammar first, so a foreign file in a shared folder is never touched.
#include <QString>

namespace qv {

class CameraList;

// fileName (no folder) is title + "_alert_" or "_rec_" + at least six decimal digits +
// ".avi" or ".jpg" (extension case-insensitive).
bool isRecordingFileName(const QString& fileName, const QString& title);

// The same for some title, where the titles are unknown (a folder's listing).
bool isRecordingFileNameOfAnyTitle(const QString& fileName);

// path names an existing regular file (not a link) directly in one camera's output folder whose
// name follows the grammar for that camera's title.
bool isCameraRecordingFile(const QString& path, const CameraList& cameras);

}  // namespace qv
