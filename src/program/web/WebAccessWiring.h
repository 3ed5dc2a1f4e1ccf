#pragma once
// The web server as a program service, made once in main and installed into the program core.
// Declare it before the core: it must outlive the core's shutdown, which stops the server.
#include <memory>

namespace qv {

class ProgramCore;
class WebAccessService;

class WebAccessWiring {
public:
  WebAccessWiring();
  ~WebAccessWiring();
  WebAccessWiring(const WebAccessWiring&) = delete;
  WebAccessWiring& operator=(const WebAccessWiring&) = delete;

  // addService: the server starts with the other services at the end of start-up.
  void installInto(ProgramCore& core);

  // The service, for the core's start/stop/restart-on-port calls.
  WebAccessService& service();

private:
  std::unique_ptr<WebAccessService> m_service;
};

}  // namespace qv
