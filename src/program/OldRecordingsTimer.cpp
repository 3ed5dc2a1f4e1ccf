#include "program/OldRecordingsTimer.h"

#include "camera/RecordingsOnDisk.h"
#include "core/CameraList.h"
#include "core/Clock.h"
#include "core/GlobalSettings.h"

namespace qv {

OldRecordingsTimer::OldRecordingsTimer(TimerScheduler& timers, const Clock& clock,
                                       const TGlobalSettings& settings, const CameraList& cameras)
    : m_clock(clock), m_settings(settings), m_cameras(cameras), m_timer(timers, kInterval_ms, [this] { runNow(); }) {}

QStringList OldRecordingsTimer::outputFolders(const CameraList& cameras) {
  QStringList folders;
  for (const auto& camera : cameras)
    if (!camera->recording_OutputFolderForVideosAndSnapshots.isEmpty())
      folders << camera->recording_OutputFolderForVideosAndSnapshots;
  return folders;
}

int OldRecordingsTimer::runNow() {
  if (!m_settings.AutoDeleteOldRecordings) return 0;
  return deleteOldRecordings(outputFolders(m_cameras), m_settings.AutoDeleteOlderThen_Days,
                             m_clock.now().toQDateTime());
}

}  // namespace qv
