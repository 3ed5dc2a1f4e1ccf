#pragma once
// The program-wide settings record. One instance lives for the whole run; it is filled with the
// defaults below, then overwritten by settings.dat.
#include <QString>
#include <QVector>

#include "core/ModelTypes.h"

namespace qv {

// The range of AutoDeleteOlderThen_Days that settings.dat may bring in.
constexpr qint32 kMinAutoDeleteOlderThen_Days = 1;
constexpr qint32 kMaxAutoDeleteOlderThen_Days = 100;

struct TGlobalSettings {
  qint32 Language = 0;
  bool AutostartWithWindows = false;
  bool HideToTrayOnAutostart = true;
  bool MaximizeAppOnDetection = false;
  bool AutoDeleteOldRecordings = true;
  qint32 AutoDeleteOlderThen_Days = 3;  // kMinAutoDeleteOlderThen_Days..kMaxAutoDeleteOlderThen_Days
  bool CameraTitleOverlay = false;
  bool ToolbarVisible = true;
  bool LogVisible = true;
  qint32 MinimumDelayBetweenEmailSMSAndRecording_min = 5;  // never below 1
  bool SMS_ControlEnabled = false;
  QString SMS_Username;
  QString SMS_APIKey;
  QString SMS_Command_DisableDetection = QStringLiteral("OFF");
  QString SMS_Command_EnableDetection = QStringLiteral("ON");
  QString SMS_Command_CheckStatus = QStringLiteral("STATUS");
  QString SMS_Command_MakeSnapshot = QStringLiteral("SHOT");
  bool WebAccess_AllowAccessFromLAN = false;
  bool WebAccess_AllowAccessFromWeb = false;
  qint32 WebAccess_Port = 8099;
  QVector<TUser> LimitedUsers;
  TUser AdminUser{QStringLiteral("admin"), QString()};
  qint32 VideoSplit_min = 120;

  bool operator==(const TGlobalSettings&) const = default;
};

// The values start-up puts in before the settings file is read; `language` is the language
// chosen at start (0 when none).
TGlobalSettings defaultGlobalSettings(qint32 language);

}  // namespace qv
