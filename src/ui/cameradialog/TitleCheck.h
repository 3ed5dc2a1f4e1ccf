#pragma once
// The checks of a camera title typed on the "Camera name" page. Titles become parts of file
// names (recordings, snapshots) and are the names SMS commands address cameras by.
#include <QString>

#include "core/CameraTitle.h"

namespace qv {

class CameraList;
class TCamera;

struct TitleCheck {
  enum class Verdict { Accepted, AcceptedWithWarning, Refused };
  Verdict verdict = Verdict::Accepted;
  QString message;  // translated; empty when accepted without a word
};

// `typed` is the field as typed; it is compared trimmed. `editing` is the camera being edited
// (its own title is no clash), null when adding.
TitleCheck checkCameraTitle(const QString& typed, const CameraList& cameras,
                            const TCamera* editing);

// Letters A to Z compared without case, every other character as it is.
bool sameCameraTitle(const QString& a, const QString& b);

}  // namespace qv
