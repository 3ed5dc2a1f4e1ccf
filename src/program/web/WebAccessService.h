#pragma once
// The web server as a program service: started with the other services at the end of start-up
// (listening when LAN or Internet access is allowed), stopped first at shutdown. The core's
// settings calls start it, stop it and move it to another port.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "program/ProgramServices.h"
#include "web/GuiHandOff.h"
#include "web/WebAccounts.h"
#include "web/WebCertificate.h"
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
  // "https" when the per-user configuration turns HTTPS on (as of the last start), else "http":
  // for the links the program shows and logs.
  QString urlScheme() const;

  WebState& state() { return m_state; }
  LiveJpeg* liveJpeg() { return m_live.get(); }

  // How long a request waits for the GUI thread before it is answered with an error.
  static constexpr int kHandOffTimeout_ms = 10000;

  // Values of the per-user configuration file.
  static constexpr const char* kHttpsKey = "WebAccess_Https";
  static constexpr const char* kCertificateFileKey = "WebAccess_CertificateFile";
  static constexpr const char* kKeyFileKey = "WebAccess_KeyFile";

private:
  void serve(const WebRequest& request, std::function<void(WebReply)> respond);
  WebAccounts accounts() const;
  qint64 nowMs() const { return m_clock.elapsed() + 1; }
  void readHttpsChoice();
  // The certificate to serve with; nullopt (and `error`) when there is none.
  std::optional<WebCertificate> certificate(QString& error);

  struct HttpsChoice {
    bool on = false;
    QString certificateFile, keyFile;  // both named: the user's own
  };

  ProgramCore* m_program = nullptr;
  WebState m_state;
  QElapsedTimer m_clock;
  HttpsChoice m_https;
  QString m_loggedFingerprint;  // each certificate's fingerprint is logged once
  std::unique_ptr<RuntimeWebCameras> m_cameras;
  std::unique_ptr<LiveJpeg> m_live;
  std::unique_ptr<WebSite> m_site;
  std::unique_ptr<QTimer> m_cameraToJpegTimer;
  std::unique_ptr<FrameRateLog> m_frameRateLog;
  std::unique_ptr<GuiHandOff> m_handOff;
  std::unique_ptr<WebHttpServer> m_server;  // last: its threads go first
};

}  // namespace qv
