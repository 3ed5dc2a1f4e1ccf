#pragma once
// What the SMS commands need from the cameras. The camera runtime implements it on the GUI
// thread; the poller's worker reaches it only through GuiThreadCameraControl. The list can
// change between two calls, so an index at or past the current count must be ignored.
#include "alerts/SharedMailer.h"

#include <QString>

namespace qv {

class SmsCameraControl {
public:
  virtual ~SmsCameraControl() = default;

  virtual int cameraCount() = 0;
  virtual QString cameraTitle(int index) = 0;            // CustomTitle
  virtual bool cameraWorking(int index) = 0;             // engine in any state but down (idle)
  virtual bool monitoringEnabled(int index) = 0;         // motion detector on
  virtual bool sendsEmail(int index) = 0;                // notification_SendToEmail
  virtual QString alertPhoneNumber(int index) = 0;       // notification_SMSMobilePhoneNumber

  // Switches the detector, disables a pending delayed start and refreshes the detection button
  // with its log line ("Monitoring is stopped/started on camera %s").
  virtual void setMonitoring(int index, bool on) = 0;
  // Stores the camera's current snapshot files as Email_InitialListOfSnapshots.
  virtual void refreshInitialSnapshots(int index) = 0;
  // Captures one frame to a JPEG file in the camera's folder and waits for it; failures ignored.
  virtual void captureSnapshot(int index) = 0;
  // The camera's snapshot e-mail, copied out for SendEmail(etSnapshot). The send, and so the
  // job's listSnapshots, runs on the SMS worker: the listing must not touch GUI-thread objects.
  virtual EmailJob snapshotEmailJob(int index) = 0;

  virtual void log(const QString& line) = 0;
  // A line that reports a failure or a refusal; only the journal tells it from a plain one.
  virtual void logAt(LogLevel level, const QString& line) {
    (void)level;
    log(line);
  }
};

}  // namespace qv
