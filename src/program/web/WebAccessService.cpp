#include "program/web/WebAccessService.h"

#include "camera/runtime/RuntimeText.h"
#include "core/MainWindowState.h"
#include "program/ProgramCore.h"
#include "core/startup/Branding.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"
#include "program/web/FrameRateLog.h"
#include "web/GuiAnswer.h"
#include "web/LiveJpeg.h"
#include "program/web/RuntimeWebCameras.h"
#include "web/WebHttpServer.h"
#include "web/WebSite.h"

namespace qv {

namespace {
// Reachable from the local network and, through port forwarding, from the Internet.
const QString kListenAddress = QStringLiteral("0.0.0.0");

}  // namespace

WebAccessService::WebAccessService() { m_clock.start(); }

WebAccessService::~WebAccessService() { stop(); }

void WebAccessService::start(ProgramCore& program) {
  m_program = &program;
  m_cameras = std::make_unique<RuntimeWebCameras>(program);
  WebResources resources = WebResources::load();
  m_live = std::make_unique<LiveJpeg>(m_state, *m_cameras, resources.placeholder,
                                      [this] { return nowMs(); });
  WebSite::Parts parts;
  parts.state = &m_state;
  parts.cameras = m_cameras.get();
  parts.live = m_live.get();
  parts.accounts = [this] { return accounts(); };
  parts.nowMs = [this] { return nowMs(); };
  parts.appTitle = branding().applicationTitle;
  m_site = std::make_unique<WebSite>(std::move(parts), std::move(resources));
  m_handOff = std::make_unique<GuiHandOff>();
  m_server = std::make_unique<WebHttpServer>([this](const WebRequest& r) { return serve(r); });

  m_cameraToJpegTimer = std::make_unique<QTimer>();
  m_cameraToJpegTimer->setInterval(LiveJpeg::kInterval_ms);
  QObject::connect(m_cameraToJpegTimer.get(), &QTimer::timeout, [this] {
    if (m_program && !m_program->state().IsClosing) m_live->tick();
  });
  m_cameraToJpegTimer->start();
  m_frameRateLog = FrameRateLog::fromEnvironment(program);

  const TGlobalSettings& s = program.settings();
  if (s.WebAccess_AllowAccessFromLAN || s.WebAccess_AllowAccessFromWeb)
    startServer(s.WebAccess_Port);
}

void WebAccessService::stop() {
  stopServer();
  m_cameraToJpegTimer.reset();
  m_frameRateLog.reset();
}

bool WebAccessService::startServer(int port) {
  if (!m_server) return false;
  stopServer();
  m_handOff->reopen();
  if (!m_server->start(kListenAddress, port)) {
    logLine(trFilled(QStringLiteral("ERROR: The web server could not start on port %s: %s"),
                     {QString::number(port), tr(m_server->errorText())}));
    return false;
  }
  return true;
}

void WebAccessService::stopServer() {
  if (!m_server) return;
  // Waiting connection threads are answered first, or joining them would wait for this thread.
  m_handOff->close();
  m_server->stop();
}

bool WebAccessService::restartOnPort(int port) { return startServer(port); }

bool WebAccessService::isServerActive() const { return m_server && m_server->isRunning(); }

int WebAccessService::serverPort() const { return m_server ? m_server->port() : 0; }

void WebAccessService::setUnsavedAccounts(std::optional<WebAccountSet> accounts) {
  m_unsaved = std::move(accounts);
}

WebAccounts WebAccessService::accounts() const {
  WebAccounts a;
  const TGlobalSettings& s = m_program->settings();
  a.saved.admin = s.AdminUser;
  a.saved.standard = s.LimitedUsers;
  a.unsaved = m_unsaved;
  return a;
}

// A connection thread.
WebReply WebAccessService::serve(const WebRequest& request) {
  if (request.path == "/test") return m_site->test();
  const auto timeout = std::chrono::milliseconds(kHandOffTimeout_ms);
  WebReply reply = answerOnGuiThread(
      *m_handOff,
      [this, request] {
        if (m_program->state().IsClosing) return closingReply();
        return m_site->respond(request);
      },
      timeout);
  if (reply.move) {
    const PtzMove move = *reply.move;
    if (!m_handOff->sleepUnlessClosed(std::chrono::milliseconds(WebSite::kMoveDuration_ms)))
      return closingReply();
    reply = answerOnGuiThread(*m_handOff, [this, move] { return m_site->finishMove(move); }, timeout);
  }
  return reply;
}

}  // namespace qv
