#include "web/WebSite.h"

#include "camera/runtime/RuntimeText.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"
#include "web/BasicAuth.h"
#include "web/LiveJpeg.h"
#include "web/WebCameras.h"

namespace qv {

namespace {

const QByteArray kHtml = QByteArrayLiteral("text/html; charset=utf-8");
const QByteArray kCss = QByteArrayLiteral("text/css; charset=utf-8");
const QByteArray kJpeg = QByteArrayLiteral("image/jpeg");
const QByteArray kText = QByteArrayLiteral("text/plain; charset=utf-8");

WebReply reply(int status, const QByteArray& type, const QByteArray& body) {
  WebReply r;
  r.status = status;
  r.contentType = type;
  r.body = body;
  return r;
}

WebReply redirect(const char* to) {
  WebReply r;
  r.status = 302;
  r.location = to;
  return r;
}

WebReply notFound() { return reply(404, kText, tr(QStringLiteral("Not Found")).toUtf8()); }

bool isCommand(const std::string& p) {
  return p == "/monitoring" || p == "/recording" || p == "/left" || p == "/up" || p == "/down" ||
         p == "/right";
}

// Pan or tilt, and the engine's direction flag, of an arrow.
PtzMove arrowMove(const std::string& p, int camera, bool& opposite) {
  const bool pan = p == "/left" || p == "/right";
  opposite = p == "/up" || p == "/right";
  PtzMove move;
  move.camera = camera;
  move.axis = pan ? QStringLiteral("Pan") : QStringLiteral("Tilt");
  return move;
}

}  // namespace

QString cameraLinks(const QStringList& titles) {
  if (titles.isEmpty()) return tr(QStringLiteral("NO CAMERAS"));
  QString links;
  for (int i = 0; i < titles.size(); ++i)
    links += QStringLiteral("<a href=\"/camera?id=%1\">%2</a> | ")
                 .arg(i)
                 .arg(titles.at(i).toHtmlEscaped());
  return links;
}

QStringList fillPageTemplate(const QStringList& lines, const PageValues& v) {
  QStringList out;
  out.reserve(lines.size());
  for (QString line : lines) {
    line.replace(QLatin1String("{software_name}"), v.softwareName);
    line.replace(QLatin1String("{monitoring}"), v.monitoring);
    line.replace(QLatin1String("{recording}"), v.recording);
    line.replace(QLatin1String("{camera_name}"), v.cameraName);
    line.replace(QLatin1String("{links_to_cameras_here}"), v.cameraLinks);
    line.replace(QLatin1String("{command_query}"), v.commandQuery);
    // The page's own words, in the program's language.
    line.replace(QLatin1String("{web_access}"), tr(QStringLiteral("Web Access")).toHtmlEscaped());
    line.replace(QLatin1String("{logoff}"), tr(QStringLiteral("Logoff")).toHtmlEscaped());
    line.replace(QLatin1String("{needs_javascript}"),
                 tr(QStringLiteral("This page needs JavaScript to show the live picture. Please "
                                   "enable JavaScript in your browser."))
                     .toHtmlEscaped());
    out.append(line);
  }
  return out;
}

WebSite::WebSite(Parts parts, WebResources resources)
    : m_parts(std::move(parts)), m_resources(std::move(resources)) {}

WebReply WebSite::test() const { return reply(200, kHtml, m_parts.appTitle.toUtf8()); }

bool WebSite::validCamera(int index) const {
  return index >= 0 && index < m_parts.cameras->count();
}

namespace {

// A name from the wire as it may appear in the log: bounded, without control characters.
QString loggableUserName(const QString& name) {
  QString out = name.left(WebSite::kMaxLoggedUserName);
  for (QChar& c : out)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = u'?';
  if (name.size() > out.size()) out += QStringLiteral("...");
  return out;
}

QByteArray sessionCookie(const WebSession& session, bool tls) {
  QByteArray c =
      QByteArray(WebState::kCookieName) + '=' + session.id + "; Path=/; HttpOnly; SameSite=Strict";
  if (tls) c += "; Secure";
  return c;
}

}  // namespace

WebRole WebSite::authenticate(const WebRequest& request, WebSession* session, WebReply& challenge) {
  std::optional<BasicCredentials> credentials;
  if (request.authorization) credentials = parseBasicAuthorization(*request.authorization);
  challenge = reply(401, kHtml, QByteArrayLiteral("401 Authorization Required"));
  challenge.realm = "mydomain";
  // After its log-off a session's next request is challenged, whatever it carries.
  if (session && session->ForceReLogin) {
    session->ForceReLogin = false;
    return WebRole::None;
  }
  // No credentials yet: the browser asks for them; not an attempt.
  if (!request.authorization) return WebRole::None;
  const BasicCredentials given = credentials.value_or(BasicCredentials{});
  const WebLoginResult login = checkWebLogin(m_parts.accounts(), given.user, given.password);
  if (login.role == WebRole::None) {
    if (login.refusedEmptyPassword && !m_emptyPasswordLogged.exchange(true))
      logLine(tr(QStringLiteral(
          "Web login refused: an account without a password cannot log in over the web. Set a "
          "password in the General settings.")));
    const QString address = QString::fromStdString(request.clientAddress);
    logLine(LogLevel::Warning,
            trFilled(QStringLiteral("Web access: failed login from %s as user \"%s\""),
                     {address, loggableUserName(given.user)}));
    if (const int refused = m_throttle.failed(request.clientAddress, m_parts.nowMs()))
      logLine(
          LogLevel::Warning,
          trFilled(QStringLiteral("Web access: too many failed logins from %s; refused for %d s"),
                   {address})
              .replace(QLatin1String("%d"), QString::number(refused)));
    return WebRole::None;
  }
  m_throttle.succeeded(request.clientAddress);
  return login.role;
}

WebReply WebSite::respond(const WebRequest& request) {
  const qint64 now = m_parts.nowMs();
  // An address that guessed too often is refused without its password being looked at.
  if (const int wait = m_throttle.refusedFor(request.clientAddress, now)) return refusedReply(wait);
  WebState& state = *m_parts.state;
  WebSession* session = state.find(request.sessionCookie, now);
  WebReply challenge;
  const WebRole role = authenticate(request, session, challenge);
  if (role == WebRole::None) return challenge;
  QByteArray newCookie;
  // A command never starts a session: without the session's token it would not act anyway,
  // and a forged one must not replace the owner's session cookie.
  if (!session && !isCommand(request.path)) {
    session = &state.create(now);
    newCookie = sessionCookie(*session, request.tls);
  }
  if (session) {
    session->WebFramesWanted = true;
    session->LastWebRequestTime = now;
  }
  WebReply r = route(request, role, session);
  r.setCookie = newCookie;
  return r;
}

WebReply WebSite::refusedReply(int retryAfter_s) {
  WebReply r = reply(429, kText, tr(QStringLiteral("Too Many Requests")).toUtf8());
  r.retryAfter_s = retryAfter_s;
  return r;
}

WebReply WebSite::command(const WebRequest& request, WebRole role, WebSession* session) {
  // Watch-only accounts watch only.
  if (role != WebRole::Admin) return reply(403, kText, tr(QStringLiteral("Forbidden")).toUtf8());
  const CommandQuery q = parseCommandQuery(request.query);
  // Only a link of this session's own page acts, and only on the camera that page showed;
  // anything else (a forged request, a stale page, HEAD) gets the page and changes nothing.
  const bool own =
      session && !request.head && q.camera && *q.camera == session->WebCameraIndex &&
      constantTimeEquals(QString::fromLatin1(session->token), QString::fromStdString(q.token));
  if (!own) return renderPage(role, session);
  const int index = session->WebCameraIndex;
  if (!validCamera(index)) return notFound();
  const std::string& p = request.path;
  WebCameras& cameras = *m_parts.cameras;
  if (p == "/monitoring") {
    cameras.toggleMonitoring(index);
  } else if (p == "/recording") {
    cameras.toggleRecording(index);
  } else {
    bool opposite = false;
    WebReply started;
    started.move = arrowMove(p, index, opposite);
    started.move->session = session->id.toStdString();
    cameras.startMove(index, started.move->axis, opposite);
    return started;
  }
  return renderPage(role, session);
}

WebReply WebSite::route(const WebRequest& request, WebRole role, WebSession* session) {
  const std::string& p = request.path;
  const std::string& query = request.query;
  if (p.empty()) return redirect("/");
  if (p == "/") return redirect("/camera?id=0");
  if (p == "/logoff") {
    if (session) {
      session->ForceReLogin = true;
      session->WebFramesWanted = false;
    }
    return reply(200, kHtml, QByteArrayLiteral("<html>Logged out</html>"));
  }
  if (isCommand(p)) return command(request, role, session);
  if (p == "/camera") {
    if (!query.empty()) {
      const std::optional<int> id = parseCameraQuery(query);
      if (!id) {
        const QString rest =
            QString::fromUtf8(query.size() > 3 ? query.substr(3, 100) : std::string());
        return reply(500, kText,
                     tr(QStringLiteral("'%1' is not a valid integer value")).arg(rest).toUtf8());
      }
      if (session) session->WebCameraIndex = *id;
    }
    return renderPage(role, session);
  }
  if (p == "/s.css") return reply(200, kCss, m_resources.styleSheet);
  if (p == "/print.css") return reply(200, kCss, m_resources.printStyleSheet);
  if (p == "/darkblue.jpg") return reply(200, kJpeg, m_resources.headerImage);
  if (p == "/greybg.jpg") return reply(200, kJpeg, m_resources.greyImage);
  if (p == "/frame.jpg")
    return reply(200, kJpeg, m_parts.live->jpeg(session ? session->WebCameraIndex : -1));
  return notFound();
}

WebReply WebSite::finishMove(const PtzMove& move) {
  // The list may have changed during the move; a camera that went away is left alone.
  if (move.camera >= 0 && move.camera < m_parts.cameras->count())
    m_parts.cameras->stopMove(move.camera, move.axis);
  // The session may have gone meanwhile (dropped from a full table): the page without one.
  return renderPage(WebRole::Admin, m_parts.state->find(move.session, m_parts.nowMs()));
}

WebReply WebSite::renderPage(WebRole role, WebSession* session) {
  WebCameras& cameras = *m_parts.cameras;
  PageValues v;
  v.softwareName = m_parts.appTitle.toHtmlEscaped();
  const int index = session ? session->WebCameraIndex : -1;
  const bool valid = validCamera(index);
  if (valid && role == WebRole::Admin) {
    v.monitoring = tr(cameras.monitoring(index) ? QStringLiteral("Stop Monitoring")
                                                : QStringLiteral("Start Monitoring"));
    v.recording = tr(cameras.recording(index) ? QStringLiteral("Stop Recording")
                                              : QStringLiteral("Start Recording"));
    // The token binds each command to this session and the camera shown.
    v.commandQuery = QStringLiteral("?camera=%1&amp;token=%2")
                         .arg(index)
                         .arg(QString::fromLatin1(session->token));
  }
  if (valid) v.cameraName = cameras.title(index).toHtmlEscaped();
  QStringList titles;
  for (int i = 0; i < cameras.count(); ++i) titles.append(cameras.title(i));
  if (titles.isEmpty() && session) session->WebCameraIndex = -1;
  v.cameraLinks = cameraLinks(titles);
  return reply(200, kHtml, fillPageTemplate(m_resources.pageTemplate, v).join(u'\n').toUtf8());
}

}  // namespace qv
