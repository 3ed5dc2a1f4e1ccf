/*
 * Reads the core's cameras, SMS settings and closing flag for the alert code, and installs alerts
 * and services into the core.
 */
#include "program/alerts/ProgramAccess.h"

#include "program/ProgramCore.h"

namespace qv {

CameraList& programCameras(ProgramCore& program) { return program.cameras(); }

// Copies the fields anew on each call, so a caller that asks at every poll sees the settings as
// they are at that moment.
SmsProgramSettings programSmsSettings(ProgramCore& program) {
  const TGlobalSettings& s = program.settings();
  SmsProgramSettings p;
  p.SMS_ControlEnabled = s.SMS_ControlEnabled;
  p.SMS_Username = s.SMS_Username;
  p.SMS_APIKey = s.SMS_APIKey;
  p.SMS_Command_DisableDetection = s.SMS_Command_DisableDetection;
  p.SMS_Command_EnableDetection = s.SMS_Command_EnableDetection;
  p.SMS_Command_CheckStatus = s.SMS_Command_CheckStatus;
  p.SMS_Command_MakeSnapshot = s.SMS_Command_MakeSnapshot;
  return p;
}

bool programClosing(ProgramCore& program) { return program.state().IsClosing; }

// The alerts are set before any service is added, so a service started later already finds them.
void installAlertsInto(ProgramCore& program, CameraAlerts& alerts, std::initializer_list<ProgramService*> services) {
  program.setAlerts(&alerts);
  for (ProgramService* service : services) program.addService(service);
}

}  // namespace qv
