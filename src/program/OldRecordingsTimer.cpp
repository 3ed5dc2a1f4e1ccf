#include "program/OldRecordingsTimer.h"

#include "camera/RecordingsOnDisk.h"
#include "core/CameraList.h"
#include "core/Clock.h"
#include "core/GlobalSettings.h"

namespace qv {

OldRecordingsTimer::OldRecordingsTimer(TimerScheduler& timers, const Clock& clock,
                                       const TGlobalSettings& settings, const CameraList& cameras)
    : m_clock(clock), m_settings(settings), m_cameras(cameras), m_timer(timers, kInterval_ms, [this] { runNow(); }) {}

int OldRecordingsTimer::runNow() {
  if (!m_settings.AutoDeleteOldRecordings) return 0;
  // Only files named like one of the cameras' recordings are candidates: a shared folder may
  // hold the user's own files.
  return deleteOldRecordings(m_cameras, m_settings.AutoDeleteOlderThen_Days, m_clock.now().toQDateTime());
}

}  // namespace qv
