#pragma once
// The web server as a program service: started with the other services at the end of start-up
// (listening when LAN or Internet access is allowed), stopped first at shutdown. The core's
// settings calls start it, stop it and move it to another port.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>

#include "program/ProgramServices.h"
#include "web/GuiHandOff.h"
#include "web/WebAccounts.h"
#include "web/WebState.h"

namespace qv {

class FrameRateLog;
class LiveJpeg;
class RuntimeWebCameras;
class WebHttpServer;
class WebSite;

class WebAccessService final : public ProgramService {
public:
  WebAccessService();
  ~WebAccessService() override;

  void start(ProgramCore& program) override;
  void stop() override;

  // GUI thread, after start(). False (and logged) when the port cannot be bound.
  bool startServer(int port);
  void stopServer();
  bool restartOnPort(int port);
  bool isServerActive() const;
  int serverPort() const;

  // While the General settings dialog is showing, what is typed in its account fields also
  // logs in; nullopt when it closes.
  void setUnsavedAccounts(std::optional<WebAccountSet> accounts);

  WebState& state() { return m_state; }
  LiveJpeg* liveJpeg() { return m_live.get(); }

  // How long a connection thread waits for the GUI thread before it answers with an error.
  static constexpr int kHandOffTimeout_ms = 10000;

private:
  WebReply serve(const WebRequest& request);
  WebAccounts accounts() const;
  qint64 nowMs() const { return m_clock.elapsed() + 1; }

  ProgramCore* m_program = nullptr;
  WebState m_state;
  QElapsedTimer m_clock;
  std::optional<WebAccountSet> m_unsaved;  // GUI thread
  std::unique_ptr<RuntimeWebCameras> m_cameras;
  std::unique_ptr<LiveJpeg> m_live;
  std::unique_ptr<WebSite> m_site;
  std::unique_ptr<QTimer> m_cameraToJpegTimer;
  std::unique_ptr<FrameRateLog> m_frameRateLog;
  std::unique_ptr<GuiHandOff> m_handOff;
  std::unique_ptr<WebHttpServer> m_server;  // last: its threads go first
};

}  // namespace qv
