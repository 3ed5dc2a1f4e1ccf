#pragma once
// What the alert wiring needs from the program core, behind plain types: the alerts module's
// headers and the core's cannot meet in one file (each names its own e-mail kind type).
#include <QString>
#include <initializer_list>

namespace qv {

class CameraAlerts;
class CameraList;
class ProgramCore;
class ProgramService;

struct SmsProgramSettings {
  bool SMS_ControlEnabled = false;
  QString SMS_Username;
  QString SMS_APIKey;
  QString SMS_Command_DisableDetection;
  QString SMS_Command_EnableDetection;
  QString SMS_Command_CheckStatus;
  QString SMS_Command_MakeSnapshot;
};

CameraList& programCameras(ProgramCore& program);
SmsProgramSettings programSmsSettings(ProgramCore& program);
bool programClosing(ProgramCore& program);
// Services are stopped in the reverse order of `services`.
void installAlertsInto(ProgramCore& program, CameraAlerts& alerts, std::initializer_list<ProgramService*> services);

}  // namespace qv
