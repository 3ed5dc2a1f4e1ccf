#include "core/SettingsFile.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

namespace qv {

SettingsDecodeResult decodeSettingsFile(QByteArrayView data, TGlobalSettings& s) {
  SettingsDecodeResult result;
  BinaryReader r(data);
  qint32 version = 0;
  if (!r.readInt32(version)) return result;
  result.version = version;

  quint8 ignoredByte = 0;
  qint32 ignoredInt = 0;
  r.readInt32(s.Language);
  r.readBool(s.AutostartWithWindows);
  r.readBool(s.HideToTrayOnAutostart);
  r.readBool(s.MaximizeAppOnDetection);
  r.readByte(ignoredByte);  // reserved
  r.readBool(s.AutoDeleteOldRecordings);
  r.readInt32(ignoredInt);  // reserved
  qint32 days = 0;
  // 0 or fewer days would delete every recording at the next run.
  if (r.readInt32(days))
    s.AutoDeleteOlderThen_Days = qBound(kMinAutoDeleteOlderThen_Days, days, kMaxAutoDeleteOlderThen_Days);
  QString folder;
  if (r.readString(folder)) result.defaultOutputFolder = folder;
  if (version < 49) r.readByte(ignoredByte);  // reserved, dropped in 49
  r.readBool(s.CameraTitleOverlay);
  qint32 minDelay = 0;
  if (r.readInt32(minDelay))
    s.MinimumDelayBetweenEmailSMSAndRecording_min = minDelay <= 0 ? 1 : minDelay;
  r.readBool(s.SMS_ControlEnabled);
  r.readString(s.SMS_Username);
  r.readString(s.SMS_APIKey);
  r.readString(s.SMS_Command_DisableDetection);
  r.readString(s.SMS_Command_EnableDetection);
  r.readString(s.SMS_Command_CheckStatus);
  r.readString(s.SMS_Command_MakeSnapshot);
  r.readBool(s.WebAccess_AllowAccessFromLAN);
  r.readBool(s.WebAccess_AllowAccessFromWeb);
  if (version <= 40) {
    r.readString(s.AdminUser.Username);
    r.readString(s.AdminUser.Password);
  }
  if (version >= 36) {
    r.readInt32(s.WebAccess_Port);
  } else if (r.ok()) {
    s.WebAccess_Port = 8099;
  }
  if (version >= 40) {
    qint32 users = 0;
    if (r.readCount(users, 8)) {
      // Only whole accounts are kept: an account cut short by the end of the file would be an
      // empty name with an empty password.
      QVector<TUser> list;
      list.reserve(users);
      for (qint32 i = 0; i < users && r.ok(); ++i) {
        TUser u;
        if (r.readString(u.Username) && r.readString(u.Password)) list.push_back(std::move(u));
      }
      s.LimitedUsers = std::move(list);
    }
    r.readString(s.AdminUser.Username);
    r.readString(s.AdminUser.Password);
    r.readInt32(s.VideoSplit_min);
  } else if (r.ok()) {
    // Older files had no user list; their administrator pair is not trusted either.
    s.LimitedUsers.clear();
    s.AdminUser = TUser{QStringLiteral("admin"), QString()};
    s.VideoSplit_min = 120;
  }
  if (version >= 46) {
    r.readBool(s.ToolbarVisible);
    r.readBool(s.LogVisible);
  }
  result.complete = r.ok();
  return result;
}

QByteArray encodeSettingsFile(const TGlobalSettings& s) {
  BinaryWriter w;
  w.writeInt32(kSettingsFileVersion);
  w.writeInt32(s.Language);
  w.writeBool(s.AutostartWithWindows);
  w.writeBool(s.HideToTrayOnAutostart);
  w.writeBool(s.MaximizeAppOnDetection);
  w.writeByte(1);  // reserved
  w.writeBool(s.AutoDeleteOldRecordings);
  w.writeInt32(15);  // reserved
  w.writeInt32(s.AutoDeleteOlderThen_Days);
  w.writeString(QString());  // default output folder: cameras carry their own since version 48
  w.writeBool(s.CameraTitleOverlay);
  w.writeInt32(s.MinimumDelayBetweenEmailSMSAndRecording_min);
  w.writeBool(s.SMS_ControlEnabled);
  w.writeString(s.SMS_Username);
  w.writeString(s.SMS_APIKey);
  w.writeString(s.SMS_Command_DisableDetection);
  w.writeString(s.SMS_Command_EnableDetection);
  w.writeString(s.SMS_Command_CheckStatus);
  w.writeString(s.SMS_Command_MakeSnapshot);
  w.writeBool(s.WebAccess_AllowAccessFromLAN);
  w.writeBool(s.WebAccess_AllowAccessFromWeb);
  w.writeInt32(s.WebAccess_Port);
  w.writeInt32(qint32(s.LimitedUsers.size()));
  for (const TUser& u : s.LimitedUsers) {
    w.writeString(u.Username);
    w.writeString(u.Password);
  }
  w.writeString(s.AdminUser.Username);
  w.writeString(s.AdminUser.Password);
  w.writeInt32(s.VideoSplit_min);
  w.writeBool(s.ToolbarVisible);
  w.writeBool(s.LogVisible);
  return w.take();
}

}  // namespace qv
