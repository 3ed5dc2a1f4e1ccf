#pragma once
// The site's answers: login, the routes, the camera commands and the page. Runs on the GUI
// thread (the connection threads hand requests over), except test(), which any thread may call.
// Which camera a page shows, its live picture and a log-off belong to one browser session
// (WebState); a camera command acts only with its session's token, so another site cannot
// send one through the owner's browser. Failed logins are logged and slowed per address.
#include <QString>
#include <atomic>
#include <functional>

#include "web/CameraQuery.h"
#include "web/LoginThrottle.h"
#include "web/WebAccounts.h"
#include "web/WebMessages.h"
#include "web/WebResources.h"
#include "web/WebState.h"

namespace qv {

class LiveJpeg;
class WebCameras;

class WebSite {
public:
  struct Parts {
    WebState* state = nullptr;
    WebCameras* cameras = nullptr;
    LiveJpeg* live = nullptr;
    std::function<WebAccounts()> accounts;
    std::function<qint64()> nowMs;  // monotonic
    QString appTitle;
  };
  WebSite(Parts parts, WebResources resources);

  WebReply respond(const WebRequest& request);
  // The second half of an arrow command, after the move has run for a while.
  WebReply finishMove(const PtzMove& move);
  // "/test": no login.
  WebReply test() const;

  // The page for the camera `session` shows (none without a session), as `role` sees it.
  WebReply renderPage(WebRole role, WebSession* session);

  // Safe from any thread, as is the 429 refusal it leads to.
  LoginThrottle& throttle() { return m_throttle; }
  static WebReply refusedReply(int retryAfter_s);

  static constexpr int kMoveDuration_ms = 300;
  // A user name in the log is cut to this many characters.
  static constexpr int kMaxLoggedUserName = 64;

private:
  WebRole authenticate(const WebRequest& request, WebSession* session, WebReply& challenge);
  WebReply route(const WebRequest& request, WebRole role, WebSession* session);
  WebReply command(const WebRequest& request, WebRole role, WebSession* session);
  bool validCamera(int index) const;

  Parts m_parts;
  WebResources m_resources;
  LoginThrottle m_throttle;
  std::atomic<bool> m_emptyPasswordLogged{false};
};

// The page template filled line by line.
struct PageValues {
  QString softwareName;
  QString monitoring;
  QString recording;
  QString cameraName;
  QString cameraLinks;
  // After each command link's path: "?camera=N&amp;token=T" (already HTML), or empty.
  QString commandQuery;
};
QStringList fillPageTemplate(const QStringList& lines, const PageValues& values);
// "<a href="/camera?id=N">title</a> | " for every camera, or "NO CAMERAS".
QString cameraLinks(const QStringList& titles);

}  // namespace qv
