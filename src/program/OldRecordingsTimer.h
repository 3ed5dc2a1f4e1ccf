#pragma once
// The automatic deletion of old recordings: once at start-up and then every 5 hours, each time
// only while AutoDeleteOldRecordings is on.
#include <QStringList>
#include <functional>
#include <memory>

#include "camera/runtime/CameraTimer.h"

namespace qv {

class CameraList;
class Clock;
struct TGlobalSettings;

class OldRecordingsTimer {
public:
  static constexpr int kInterval_ms = 18000000;

  OldRecordingsTimer(TimerScheduler& timers, const Clock& clock, const TGlobalSettings& settings,
                     const CameraList& cameras);

  // Deletes now when the setting is on; returns the number of files deleted.
  int runNow();
  void start() { m_timer.setEnabled(true); }
  void stop() { m_timer.setEnabled(false); }
  CameraTimer& timer() { return m_timer; }

private:
  const Clock& m_clock;
  const TGlobalSettings& m_settings;
  const CameraList& m_cameras;
  CameraTimer m_timer;
};

}  // namespace qv
