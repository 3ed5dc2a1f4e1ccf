/*
 * Owns the web server's pieces and wires them together. start() builds the camera view, the live
 * JPEG producer, the site and the HTTP server, starts the timer that feeds live frames, and starts
 * listening when LAN or Internet access is allowed. Requests arrive on server threads in serve(),
 * which answers the /test path and throttled addresses itself and hands the rest to the GUI thread
 * through GuiHandOff with a timeout. startServer reads the HTTPS choice again on every start and
 * loads or makes the certificate, while stopServer closes the hand-off before stopping the server.
 */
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
#include "platform/UserRegistry.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace qv {

namespace {
// Reachable from the local network and, through port forwarding, from the Internet.
const QString kListenAddress = QStringLiteral("0.0.0.0");

}  // namespace

// nowMs() is the time elapsed since construction plus one.
WebAccessService::WebAccessService() { m_clock.start(); }

// Covers destruction without a prior stop(); stopServer returns at once when start() never ran.
WebAccessService::~WebAccessService() { stop(); }

void WebAccessService::start(ProgramCore& program) {
  m_program = &program;
  // start() must run before startServer: m_server and m_handOff are made here, and startServer
  // returns false without them.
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
  m_server = std::make_unique<WebHttpServer>(
      [this](const WebRequest& r, WebHttpServer::Respond respond) { serve(r, std::move(respond)); });
  m_server->setClosingReply(closingReply());

  m_cameraToJpegTimer = std::make_unique<QTimer>();
  m_cameraToJpegTimer->setInterval(LiveJpeg::kInterval_ms);
  QObject::connect(m_cameraToJpegTimer.get(), &QTimer::timeout, [this] {
    // No frames are produced once the program is closing.
    if (m_program && !m_program->state().IsClosing) m_live->tick();
  });
  m_cameraToJpegTimer->start();
  // Null unless the frame rate log variable names a file that opens.
  m_frameRateLog = FrameRateLog::fromEnvironment(program);

  // Read here as well so that urlScheme() is right even when the server does not start.
  readHttpsChoice();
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
  // Stops a running server first, so a restart on another port reuses the same server object;
  // reopen() lets the hand-off accept work again after stopServer closed it.
  stopServer();
  m_handOff->reopen();
  readHttpsChoice();
  std::optional<WebCertificate> cert;
  // With HTTPS on, a missing certificate stops the start with the reason logged; the server never
  // falls back to plain HTTP.
  if (m_https.on) {
    QString error;
    cert = certificate(error);
    if (!cert) {
      logLine(LogLevel::Error, trFilled(QStringLiteral("ERROR: The web server could not start on port %s: %s"),
                       {QString::number(port), error}));
      return false;
    }
  }
  const WebHttpServer::Tls tls{cert ? cert->certificatePem : QByteArray(),
                               cert ? cert->keyPem : QByteArray()};
  // A null TLS pointer starts a plain HTTP server.
  if (!m_server->start(kListenAddress, port, cert ? &tls : nullptr)) {
    logLine(LogLevel::Error, trFilled(QStringLiteral("ERROR: The web server could not start on port %s: %s"),
                     {QString::number(port), tr(m_server->errorText())}));
    return false;
  }
  return true;
}

void WebAccessService::readHttpsChoice() {
  // The choice lives in the per-user file, not in the program settings; an absent key means HTTPS
  // off with no files named.
  const QSettings user(UserRegistry::filePathFor(branding().applicationTitle), QSettings::IniFormat);
  m_https.on = user.value(QLatin1String(kHttpsKey), false).toBool();
  m_https.certificateFile = user.value(QLatin1String(kCertificateFileKey)).toString().trimmed();
  m_https.keyFile = user.value(QLatin1String(kKeyFileKey)).toString().trimmed();
}

std::optional<WebCertificate> WebAccessService::certificate(QString& error) {
  // Beside the settings; the configuration file's folder when there are none (tests).
  const QString folder =
      m_program && m_program->settingsStore()
          ? m_program->settingsStore()->dataDirectory()
          : QFileInfo(UserRegistry::filePathFor(branding().applicationTitle)).absolutePath();
  std::optional<WebCertificate> cert;
  bool made = false;
  // Naming either file means the user's own pair, with relative names resolved against folder;
  // naming neither finds or makes a self-signed certificate there, and made reports which.
  if (!m_https.certificateFile.isEmpty() || !m_https.keyFile.isEmpty()) {
    // One named without the other is a mistake to report, not a reason to fall back.
    if (m_https.certificateFile.isEmpty() || m_https.keyFile.isEmpty()) {
      error = tr(QStringLiteral("Both a certificate file and a key file must be named."));
      return std::nullopt;
    }
    const QDir base(folder);
    cert = loadCertificateFiles(base.absoluteFilePath(m_https.certificateFile),
                                base.absoluteFilePath(m_https.keyFile), &error);
  } else {
    cert = selfSignedCertificateIn(folder, localCertificateNames(), localCertificateAddresses(),
                                   &made, &error);
  }
  // Logged only when the fingerprint differs from the last one logged, so restarts with the same
  // certificate add no log line.
  if (cert && cert->fingerprint != m_loggedFingerprint) {
    m_loggedFingerprint = cert->fingerprint;
    logLine(trFilled(made ? QStringLiteral("A self-signed certificate was made for web access. Its "
                                           "SHA-256 fingerprint is %s")
                          : QStringLiteral("The SHA-256 fingerprint of the web access certificate is %s"),
                     {cert->fingerprint}));
  }
  return cert;
}

void WebAccessService::stopServer() {
  if (!m_server) return;
  // Waiting connection threads are answered first, or joining them would wait for this thread.
  m_handOff->close();
  m_server->stop();
}

// startServer already stops the running server, so a restart needs nothing more.
bool WebAccessService::restartOnPort(int port) { return startServer(port); }

bool WebAccessService::isServerActive() const { return m_server && m_server->isRunning(); }

QString WebAccessService::urlScheme() const {
  return m_https.on ? QStringLiteral("https") : QStringLiteral("http");
}

int WebAccessService::serverPort() const { return m_server ? m_server->port() : 0; }

// Built anew on each call from the current settings, so changed users apply to the next request.
WebAccounts WebAccessService::accounts() const {
  WebAccounts a;
  const TGlobalSettings& s = m_program->settings();
  a.saved.admin = s.AdminUser;
  a.saved.standard = s.LimitedUsers;
  return a;
}

// A server thread; the answer comes later, from the GUI thread, when the site has it.
void WebAccessService::serve(const WebRequest& request, std::function<void(WebReply)> respond) {
  // Answered on the server thread without involving the GUI thread.
  if (request.path == "/test") {
    respond(m_site->test());
    return;
  }
  // An address refused for guessing is answered here, on the server thread: a flood of guesses
  // never reaches the GUI thread. (The site checks again, for a refusal that starts meanwhile.)
  if (const int wait = m_site->throttle().refusedFor(request.clientAddress, nowMs())) {
    respond(WebSite::refusedReply(wait));
    return;
  }
  // The timeout applies to each hand-off separately, so a move can wait up to twice as long.
  const auto timeout = std::chrono::milliseconds(kHandOffTimeout_ms);
  answerOnGuiThread(
      *m_handOff,
      [this, request] {
        // Tested on the GUI thread, after the wait, because closing can begin while the request is
        // queued.
        if (m_program->state().IsClosing) return closingReply();
        return m_site->respond(request);
      },
      timeout,
      [this, timeout, respond = std::move(respond)](WebReply reply) {
        // A reply without a move goes straight back to the client.
        if (!reply.move) {
          respond(std::move(reply));
          return;
        }
        // An arrow moves the camera for a while, then stops it and shows the page.
        const PtzMove move = *reply.move;
        // The wait does not block either thread; open is false when the hand-off was closed
        // meanwhile, and the client then gets the closing reply.
        m_handOff->after(std::chrono::milliseconds(WebSite::kMoveDuration_ms),
                         [this, move, timeout, respond](bool open) {
                           if (!open) {
                             respond(closingReply());
                             return;
                           }
                           // The second hand-off passes respond on directly, with the same timeout
                           // as the first.
                           answerOnGuiThread(
                               *m_handOff, [this, move] { return m_site->finishMove(move); },
                               timeout, respond);
                         });
      });
}

}  // namespace qv
