#pragma once
// The one rule for the characters of a camera title, wherever the title comes from: the camera
// dialog refuses what breaks it, camera files (cameras.dat, cam.dat, .cams) are cleaned by it.
// Titles become parts of recording file names, the names automatic deletion and the player look
// for, and they appear in the event log; a "/" or a control character breaks all three.
#include <QString>

namespace qv {

class CameraList;

// File names are built from titles: longer ones are refused by the dialog and cut by cleaning.
inline constexpr int kMaxCameraTitleLength = 64;

// "/", the C0 and C1 control characters, DEL and the Unicode line and paragraph separators.
bool isForbiddenTitleCharacter(QChar c);
bool hasForbiddenTitleCharacter(const QString& title);

// A title read from a file, made usable. One the dialog would accept (no forbidden character,
// not blank, at most kMaxCameraTitleLength) is returned unchanged, blanks around it included.
// Any other is trimmed, each forbidden character replaced by '_' (as the recording writer has
// always replaced "/", so "Gate/Yard" keeps finding Gate_Yard_*.avi), cut to
// kMaxCameraTitleLength, and replaced by `fallback` when nothing is left.
QString cleanCameraTitle(const QString& raw, const QString& fallback);

// `title` itself when no camera of `cameras` carries it (letter case ignored), else the first
// of "title (2)", "title (3)" ... that none carries, cut so that it stays within
// kMaxCameraTitleLength.
QString uniqueCameraTitle(const QString& title, const CameraList& cameras);

}  // namespace qv
