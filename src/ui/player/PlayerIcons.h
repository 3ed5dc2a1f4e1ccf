#pragma once
// The player's control pictures, drawn rather than loaded; their disabled mode is the greyed form.
#include <QIcon>

namespace qv {

enum class PlayerIcon {
  Stop,
  Previous,
  StepBack,
  Play,
  Pause,
  StepForward,
  Next,
  Configure,
  Folder
};

QIcon playerIcon(PlayerIcon which);

}  // namespace qv
