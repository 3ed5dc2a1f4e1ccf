#include "web/WebSite.h"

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
  return PtzMove{camera, pan ? QStringLiteral("Pan") : QStringLiteral("Tilt")};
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

bool WebSite::validCamera() const {
  const int index = m_parts.state->WebCameraIndex.load();
  return index >= 0 && index < m_parts.cameras->count();
}

WebRole WebSite::authenticate(const WebRequest& request, WebReply& challenge) {
  WebState& s = *m_parts.state;
  std::optional<BasicCredentials> credentials;
  if (request.authorization) credentials = parseBasicAuthorization(*request.authorization);
  challenge = reply(401, kHtml, QByteArrayLiteral("401 Authorization Required"));
  bool challenged = false;
  if (!credentials || s.ForceReLogin.load()) {
    challenge.realm = "MyRealm";
    challenged = true;
    if (s.ForceReLogin.exchange(false)) {
      challenge.realm = "mydomain";
      return WebRole::None;
    }
  }
  const BasicCredentials given = credentials.value_or(BasicCredentials{});
  const WebLoginResult login = checkWebLogin(m_parts.accounts(), given.user, given.password);
  if (login.role == WebRole::None) {
    if (login.refusedEmptyPassword && !m_emptyPasswordLogged.exchange(true))
      logLine(tr(QStringLiteral(
          "Web login refused: an account without a password cannot log in over the web. Set a "
          "password in the General settings.")));
    challenge.realm = "mydomain";
    return WebRole::None;
  }
  s.WebFramesWanted = true;
  s.LastWebRequestTime = m_parts.nowMs();
  // A login without credentials still goes out as a challenge.
  return challenged ? WebRole::None : login.role;
}

WebReply WebSite::respond(const WebRequest& request) {
  WebReply challenge;
  const WebRole role = authenticate(request, challenge);
  if (role == WebRole::None) return challenge;
  return route(request.path, request.query, role);
}

WebReply WebSite::route(const std::string& p, const std::string& query, WebRole role) {
  WebState& s = *m_parts.state;
  WebCameras& cameras = *m_parts.cameras;
  if (p.empty()) return redirect("/");
  if (p == "/") return redirect("/camera?id=0");
  if (p == "/logoff") {
    s.ForceReLogin = true;
    s.WebFramesWanted = false;
    return reply(200, kHtml, QByteArrayLiteral("<html>Logged out</html>"));
  }
  if (isCommand(p)) {
    // Watch-only accounts watch only.
    if (role != WebRole::Admin)
      return reply(403, kText, tr(QStringLiteral("Forbidden")).toUtf8());
    if (!validCamera()) return notFound();
    const int index = s.WebCameraIndex.load();
    if (p == "/monitoring") {
      cameras.toggleMonitoring(index);
    } else if (p == "/recording") {
      cameras.toggleRecording(index);
    } else {
      bool opposite = false;
      WebReply started;
      started.move = arrowMove(p, index, opposite);
      cameras.startMove(index, started.move->axis, opposite);
      return started;
    }
    return renderPage(role);
  }
  if (p == "/camera") {
    if (!query.empty()) {
      const std::optional<int> id = parseCameraQuery(query);
      if (!id) {
        const QString rest =
            QString::fromUtf8(query.size() > 3 ? query.substr(3, 100) : std::string());
        return reply(500, kText,
                     tr(QStringLiteral("'%1' is not a valid integer value")).arg(rest).toUtf8());
      }
      s.WebCameraIndex = *id;
    }
    return renderPage(role);
  }
  if (p == "/s.css") return reply(200, kCss, m_resources.styleSheet);
  if (p == "/print.css") return reply(200, kCss, m_resources.printStyleSheet);
  if (p == "/darkblue.jpg") return reply(200, kJpeg, m_resources.headerImage);
  if (p == "/greybg.jpg") return reply(200, kJpeg, m_resources.greyImage);
  if (p == "/frame.jpg") return reply(200, kJpeg, m_parts.live->jpeg());
  return notFound();
}

WebReply WebSite::finishMove(const PtzMove& move) {
  // The list may have changed during the move; a camera that went away is left alone.
  if (move.camera >= 0 && move.camera < m_parts.cameras->count())
    m_parts.cameras->stopMove(move.camera, move.axis);
  return renderPage(WebRole::Admin);
}

WebReply WebSite::renderPage(WebRole role) {
  WebState& s = *m_parts.state;
  WebCameras& cameras = *m_parts.cameras;
  PageValues v;
  v.softwareName = m_parts.appTitle.toHtmlEscaped();
  const bool valid = validCamera();
  const int index = s.WebCameraIndex.load();
  if (valid && role == WebRole::Admin) {
    v.monitoring = tr(cameras.monitoring(index) ? QStringLiteral("Stop Monitoring")
                                                : QStringLiteral("Start Monitoring"));
    v.recording = tr(cameras.recording(index) ? QStringLiteral("Stop Recording")
                                              : QStringLiteral("Start Recording"));
  }
  if (valid) v.cameraName = cameras.title(index).toHtmlEscaped();
  QStringList titles;
  for (int i = 0; i < cameras.count(); ++i) titles.append(cameras.title(i));
  if (titles.isEmpty()) s.WebCameraIndex = -1;
  v.cameraLinks = cameraLinks(titles);
  return reply(200, kHtml, fillPageTemplate(m_resources.pageTemplate, v).join(u'\n').toUtf8());
}

}  // namespace qv
