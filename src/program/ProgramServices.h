#pragma once
// The background services that start last and stop first: SMS command polling, the web server,
// the routing checks. Each later subsystem adds one; the program core only orders them.
namespace qv {

class ProgramCore;

class ProgramService {
public:
  virtual ~ProgramService() = default;
  // Start-up's last step.
  virtual void start(ProgramCore& program) = 0;
  // Shutdown, after the camera file is written; errors are the service's own business.
  virtual void stop() = 0;
};

}  // namespace qv
