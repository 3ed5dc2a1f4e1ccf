// The site's decisions without a network: login and the forced challenge, the routes in their
// order, who may send camera commands, the page's filling, and the shared live picture.
#include "FakeWebCameras.h"
#include "web/LiveJpeg.h"
#include "platform/Log.h"
#include "web/WebSite.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {

using qv::WebReply;
using qv::WebRequest;

// Builds an Authorization header value for HTTP Basic: the "user:password" text, base64-encoded,
// after the word "Basic". Tests that pass nullptr to get() send no header at all instead.
std::string basic(const char* userColonPassword) {
  return "Basic " + QByteArray(userColonPassword).toBase64().toStdString();
}

// Yields a null QImage when the bytes are not a decodable JPEG, which is why the tests check
// isNull() or the size rather than comparing bytes.
QImage decodeJpeg(const QByteArray& data) { return QImage::fromData(data, "JPEG"); }

// Fixture with two fake cameras, one administrator and one standard account, and a LiveJpeg and
// WebSite that share the same WebState, the same cameras and the same clock `now`. Tests move time
// only by changing `now`, and switch browsers by swapping `cookie` and `address`.
class WebSiteTest : public ::testing::Test {
protected:
  WebSiteTest() {
    // Yard starts with both flags off. The gate camera starts monitoring and recording, and its
    // name holds <, >, & and quotes so the page's HTML escaping can be checked. Each frame is a
    // solid 320x240 colour, so a decoded centre pixel tells the cameras apart.
    cameras.cams = {{QStringLiteral("Yard"), false, false, frame(Qt::blue)},
                    {QStringLiteral("Gate <1> & \"2\""), true, true, frame(Qt::gray)}};
    // Credentials are exact and case-sensitive: the challenge test expects "admin:PW", "Admin:pw"
    // and a trailing space all to fail.
    accounts.saved.admin = {QStringLiteral("admin"), QStringLiteral("pw")};
    accounts.saved.standard = {{QStringLiteral("viewer"), QStringLiteral("look")}};
    // Loaded before `live` because LiveJpeg takes the placeholder picture from these resources.
    resources = qv::WebResources::load();
    // The clock lambda reads the fixture's `now` on each call, so LiveJpeg and the site always
    // agree on the time the test has set.
    live = std::make_unique<qv::LiveJpeg>(state, cameras, resources.placeholder, [this] { return now; });
    // Every log line goes into `logged` for the tests to inspect. Because the sink captures
    // `this`, the destructor must reset it.
    qv::setLogSink([this](const QString& line) { logged << line; });
    qv::WebSite::Parts parts;
    parts.state = &state;
    parts.cameras = &cameras;
    parts.live = live.get();
    // Accounts are fetched through a lambda on each use rather than copied once, so a test that
    // changes `accounts` affects the next request.
    parts.accounts = [this] { return accounts; };
    parts.nowMs = [this] { return now; };
    parts.appTitle = QStringLiteral("Quorvex");
    // Built last, since `parts.live` must already point at the LiveJpeg.
    site = std::make_unique<qv::WebSite>(std::move(parts), resources);
  }

  // Installs an empty sink so no later log line reaches a lambda holding a destroyed fixture.
  ~WebSiteTest() override { qv::setLogSink(qv::LogSink()); }

  static QImage frame(Qt::GlobalColor c) {
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(c);
    return img;
  }

  // A request of the browser holding `cookie` (its session), from `address`.
  WebReply get(const std::string& target, const char* login = "admin:pw", bool head = false) {
    WebRequest r;
    // Splits the target at its first '?'. For example, "/camera?id=0" gives path "/camera" and
    // query "id=0", while a target without '?' leaves the whole string as the path and the query
    // untouched.
    const std::size_t q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    // A null login sends no Authorization at all, which is different from sending wrong
    // credentials: only the latter counts as a failed login.
    if (login) r.authorization = basic(login);
    r.head = head;
    // The request carries the fixture's current address and cookie, so a test changes browsers by
    // reassigning those fields before calling get().
    r.clientAddress = address;
    r.sessionCookie = cookie;
    WebReply reply = site->respond(r);
    // The browser keeps the cookie it is given.
    if (!reply.setCookie.isEmpty()) {
      // The cookie value is the text between "name=" and the first ';'. For example, "name=abc;
      // Path=/; HttpOnly" leaves "abc".
      const QByteArray prefix = QByteArray(qv::WebState::kCookieName) + '=';
      EXPECT_TRUE(reply.setCookie.startsWith(prefix)) << reply.setCookie.toStdString();
      cookie = reply.setCookie.mid(prefix.size()).split(';').first().toStdString();
    }
    return reply;
  }

  // Looks up the current browser's session as of `now`. Tests dereference it only after a request
  // has made that session.
  qv::WebSession* session() { return state.find(cookie, now); }

  // The href of the page's link to `path` ("/monitoring"), as the browser would follow it.
  static std::string linkTo(const WebReply& page, const std::string& path) {
    // Matches href="path" exactly, optionally followed by a query up to the closing quote. The
    // path is escaped so '/' and '.' match literally. Only the first match counts, and "&amp;" is
    // turned back into "&" as a browser would. No such link gives an empty string.
    const QRegularExpression re(QStringLiteral("href=\"(%1(\\?[^\"]*)?)\"")
                                    .arg(QRegularExpression::escape(QString::fromStdString(path))));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(page.body));
    return m.hasMatch() ? m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")).toStdString()
                        : std::string();
  }

  // The session's page for camera `id`, then the command through that page's link.
  WebReply command(const std::string& path, int id = 0) {
    // Loads the camera page first so the session's token and shown camera are current, then
    // follows the page's own link. A link without "token=" fails the expectation here.
    const WebReply page = get("/camera?id=" + std::to_string(id));
    const std::string link = linkTo(page, path);
    EXPECT_NE(link.find("token="), std::string::npos) << path;
    return get(link);
  }

  // The session table, shared by the site and the live picture.
  qv::WebState state;
  qvtest::FakeWebCameras cameras;
  qv::WebAccounts accounts;
  qv::WebResources resources;
  std::string cookie;                  // the browser's session cookie
  std::string address = "192.0.2.10";  // the browser's address
  // Milliseconds. It starts above zero, and tests only ever add to it.
  qint64 now = 1000;
  std::unique_ptr<qv::LiveJpeg> live;
  std::unique_ptr<qv::WebSite> site;
  QStringList logged;
};

// A browser's first request with good credentials is served, and starts its session: a cookie
// scripts cannot read, sent to this site only, and over HTTPS only when it came over HTTPS.
TEST_F(WebSiteTest, FirstLoginIsServedAndStartsASession) {
  // Valid credentials with no cookie are served at once (200, no realm) rather than challenged
  // first.
  WebReply r = get("/camera?id=0");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.realm.isEmpty());
  ASSERT_FALSE(cookie.empty());
  // The new cookie is a random hex string of exactly kRandomHexLength characters.
  EXPECT_EQ(cookie.size(), std::size_t(qv::WebState::kRandomHexLength));
  EXPECT_EQ(r.setCookie, QByteArray(qv::WebState::kCookieName) + '=' + QByteArray::fromStdString(cookie) +
                             "; Path=/; HttpOnly; SameSite=Strict");
  ASSERT_NE(session(), nullptr);
  // A fresh session wants live frames and records the time of its request.
  EXPECT_TRUE(session()->WebFramesWanted);
  EXPECT_EQ(session()->LastWebRequestTime, now);
  // The session is known from now on: no new cookie.
  EXPECT_TRUE(get("/s.css").setCookie.isEmpty());
  EXPECT_EQ(state.size(), 1);

  // Built by hand rather than through get(), so it is sent without a cookie and leaves the
  // fixture's cookie alone. Over TLS, the cookie gains "; Secure".
  WebRequest overTls;
  overTls.path = "/camera";
  overTls.authorization = basic("admin:pw");
  overTls.tls = true;
  EXPECT_TRUE(site->respond(overTls).setCookie.endsWith("; Path=/; HttpOnly; SameSite=Strict; Secure"));
  // Every session has values of its own.
  EXPECT_EQ(state.size(), 2);
}

// Each case is refused with a 401 and realm "mydomain": no header, wrong-case password, wrong-case
// user, an extra space, an unknown user, another scheme, and invalid base64.
TEST_F(WebSiteTest, ChallengesWithoutOrWithWrongCredentials) {
  struct Case {
    std::optional<std::string> authorization;
  } cases[] = {{std::nullopt},
               {basic("admin:PW")},
               {basic("Admin:pw")},
               {basic("admin:pw ")},
               {basic("nobody:pw")},
               {std::string("Bearer abc")},
               {std::string("Basic %%%")}};
  for (const Case& c : cases) {
    WebRequest r;
    r.path = "/camera";
    r.authorization = c.authorization;
    // Different addresses: none of them is slowed down here.
    r.clientAddress = "192.0.2." + std::to_string(&c - cases);
    const WebReply reply = site->respond(r);
    EXPECT_EQ(reply.status, 401) << c.authorization.value_or("none");
    EXPECT_EQ(reply.realm, "mydomain");
    EXPECT_TRUE(reply.setCookie.isEmpty());
  }
  EXPECT_EQ(state.size(), 0) << "no session without a login";
  EXPECT_TRUE(cameras.calls.isEmpty());
}

// Each failed login is logged with the address and the name tried, never the password; a
// browser asking without credentials has not failed yet.
TEST_F(WebSiteTest, FailedLoginsAreLoggedWithoutThePassword) {
  get("/camera", nullptr);
  // The first request sent no credentials, so nothing has been logged.
  EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
  get("/camera", "admin:Guess1");
  get("/camera", "eve\x1b[2J:Guess2");
  get("/camera", (std::string(200, 'n') + ":Guess3").c_str());
  ASSERT_EQ(logged.size(), 3) << logged.join(u'\n').toStdString();
  EXPECT_EQ(logged[0], QStringLiteral("Web access: failed login from 192.0.2.10 as user \"admin\""));
  EXPECT_EQ(logged[1], QStringLiteral("Web access: failed login from 192.0.2.10 as user \"eve?[2J\""));
  EXPECT_EQ(logged[2], QStringLiteral("Web access: failed login from 192.0.2.10 as user \"") +
                           QString(qv::WebSite::kMaxLoggedUserName, u'n') + QStringLiteral("...\""));
  EXPECT_FALSE(logged.join(u'\n').contains(QStringLiteral("Guess")));
}

// Password guessing: after five failures within ten minutes the address is refused, without
// its password being looked at, for a delay that doubles up to fifteen minutes; each refusal
// is logged once; other addresses log in all the while.
TEST_F(WebSiteTest, RepeatedFailedLoginsAreRefusedForADoublingDelay) {
  // Four failures one minute apart, each still a plain 401 challenge.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(get("/camera", "admin:wrong").status, 401);
    now += 60 * 1000;  // spread over the ten minutes
  }
  // The fifth failure comes four minutes after the first, inside the ten-minute window, and starts
  // a 60 s refusal.
  EXPECT_EQ(get("/camera", "admin:wrong").status, 401);  // the fifth
  ASSERT_EQ(logged.count(QStringLiteral("Web access: too many failed logins from 192.0.2.10; refused for 60 s")), 1)
      << logged.join(u'\n').toStdString();
  const int loggedBefore = int(logged.size());
  // While refused, even the right password gets 429 with Retry-After and no realm, so the browser
  // is not invited to retry.
  WebReply r = get("/camera", "admin:pw");  // even the right password waits
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(r.retryAfter_s, 60);
  EXPECT_TRUE(r.realm.isEmpty());
  // Retry-After counts down: 30 s into the 60 s delay, 30 s remain.
  now += 30 * 1000;
  r = get("/camera", "admin:wrong");
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(r.retryAfter_s, 30);
  EXPECT_EQ(logged.size(), loggedBefore) << "refused attempts are not checked or logged again";
  EXPECT_EQ(state.size(), 0);

  // Another address is never held up.
  address = "192.0.2.99";
  EXPECT_EQ(get("/camera", "admin:pw").status, 200);
  address = "192.0.2.10";
  cookie.clear();

  // Once the delay has passed the address may try again; the next failure doubles it.
  struct Step {
    qint64 wait_ms;
    int refusedFor;
  } steps[] = {{30 * 1000, 120}, {120 * 1000, 240}, {240 * 1000, 480}, {480 * 1000, 900},
               {900 * 1000, 900}};
  for (const Step& step : steps) {
    now += step.wait_ms;
    int refused = 0;
    // Keeps failing until a 429 appears, allowing 401s before it. This pins only the length of
    // each new delay, not how many failures reopen it.
    for (int tries = 0; tries < 10 && !refused; ++tries) {
      const WebReply wrong = get("/camera", "admin:wrong");
      if (wrong.status == 429)
        refused = wrong.retryAfter_s;
      else
        EXPECT_EQ(wrong.status, 401);
    }
    EXPECT_EQ(refused, step.refusedFor) << step.wait_ms;
    // Each new refusal is logged once, ending with its delay in seconds.
    EXPECT_TRUE(logged.last().endsWith(QStringLiteral("refused for %1 s").arg(step.refusedFor)));
  }
  // A correct login after the last delay starts the address afresh.
  now += 900 * 1000;
  EXPECT_EQ(get("/camera", "admin:pw").status, 200);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(get("/camera", "admin:wrong").status, 401);
  EXPECT_EQ(get("/camera", "admin:pw").status, 200);
}


TEST_F(WebSiteTest, LogoffStopsFramesAndForcesTheNextChallenge) {
  // Another browser, watching camera 1.
  ASSERT_EQ(get("/camera?id=1", "viewer:look").status, 200);
  const std::string other = cookie;
  cookie.clear();
  ASSERT_EQ(get("/camera?id=0").status, 200);
  ASSERT_TRUE(session()->WebFramesWanted);
  // Logoff answers a fixed HTML page instead of the camera page.
  const WebReply off = get("/logoff");
  EXPECT_EQ(off.status, 200);
  EXPECT_EQ(off.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(off.body, "<html>Logged out</html>");
  // Logoff stops the session's frames at once, without waiting for the idle timeout.
  EXPECT_FALSE(session()->WebFramesWanted);
  // The browser sends its old credentials again: still challenged, once.
  const WebReply challenged = get("/frame.jpg");
  EXPECT_EQ(challenged.status, 401);
  EXPECT_EQ(challenged.realm, "mydomain");
  EXPECT_EQ(get("/frame.jpg").status, 200);
  EXPECT_TRUE(logged.isEmpty()) << "a log-off challenge is no failed login";

  // The other browser saw none of it: not challenged, still watching its camera.
  cookie = other;
  EXPECT_EQ(get("/frame.jpg", "viewer:look").status, 200);
  EXPECT_TRUE(session()->WebFramesWanted);
  EXPECT_EQ(session()->WebCameraIndex, 1);
}

// Which camera a page shows is the asking browser's own: a watch-only user choosing another
// camera does not move the administrator's next command, nor its picture.
TEST_F(WebSiteTest, EachSessionKeepsItsOwnCamera) {
  // The admin session's /monitoring link names camera 0 and carries this session's token.
  const WebReply adminPage = get("/camera?id=0");
  const std::string admin = cookie;
  const std::string monitoring = linkTo(adminPage, "/monitoring");
  cookie.clear();
  ASSERT_EQ(get("/camera?id=1", "viewer:look").status, 200);
  const std::string viewer = cookie;

  cookie = admin;
  // The admin's saved link still acts on camera 0, even though the viewer moved its own session to
  // camera 1.
  EXPECT_EQ(get(monitoring).status, 200);
  EXPECT_EQ(cameras.calls, QStringList({"monitoring 0"}));
  EXPECT_EQ(session()->WebCameraIndex, 0);
  cookie = viewer;
  EXPECT_EQ(session()->WebCameraIndex, 1);
}

// A command acts only through its session's own page link: with that session's token, for the
// camera that page showed, by GET. Whatever else arrives gets the page back and changes nothing.
TEST_F(WebSiteTest, CommandsActOnlyWithTheSessionsToken) {
  // A first admin session on camera 1, kept only for its token, which must not work from the
  // second session.
  ASSERT_EQ(get("/camera?id=1", "admin:pw").status, 200);
  const std::string otherToken = session()->token.toStdString();
  cookie.clear();
  const WebReply page = get("/camera?id=0");
  const std::string token = session()->token.toStdString();
  // Command links take the form "/path?camera=N&token=T", while /logoff carries no token.
  ASSERT_EQ(linkTo(page, "/monitoring"), "/monitoring?camera=0&token=" + token);
  for (const char* arrow : {"/left", "/up", "/down", "/right", "/recording"})
    EXPECT_EQ(linkTo(page, arrow), std::string(arrow) + "?camera=0&token=" + token);
  EXPECT_EQ(linkTo(page, "/logoff"), "/logoff");
  const std::string own = cookie;

  // Each case is a request that must not act: a malformed or foreign token, a mismatched or
  // missing camera, HEAD instead of GET, or a missing or unknown session cookie.
  struct Case {
    const char* what;
    std::string target;
    std::string cookie;
    bool head;
  } cases[] = {
      {"no query", "/monitoring", own, false},
      {"no token", "/monitoring?camera=0", own, false},
      {"empty token", "/monitoring?camera=0&token=", own, false},
      {"wrong token", "/monitoring?camera=0&token=" + std::string(32, '0'), own, false},
      {"token cut short", "/monitoring?camera=0&token=" + token.substr(0, 31), own, false},
      {"token of another session", "/monitoring?camera=0&token=" + otherToken, own, false},
      {"token twice", "/monitoring?camera=0&token=" + token + "&token=" + token, own, false},
      {"another camera", "/monitoring?camera=1&token=" + token, own, false},
      {"no camera", "/recording?token=" + token, own, false},
      {"HEAD", "/recording?camera=0&token=" + token, own, true},
      {"HEAD arrow", "/left?camera=0&token=" + token, own, true},
      {"no session cookie", "/monitoring?camera=0&token=" + token, "", false},
      {"unknown session cookie", "/monitoring?camera=0&token=" + token, std::string(32, 'a'), false},
  };
  for (const Case& c : cases) {
    cookie = c.cookie;
    // get() would overwrite `cookie` if a Set-Cookie came back, and the last check of this loop
    // requires that none does.
    const WebReply r = get(c.target, "admin:pw", c.head);
    EXPECT_EQ(r.status, 200) << c.what;
    EXPECT_FALSE(r.move) << c.what;
    EXPECT_TRUE(r.body.contains("<title>")) << c.what << ": the page again";
    EXPECT_TRUE(r.setCookie.isEmpty()) << c.what << ": a command starts no session";
  }
  // No case reached a camera, and camera 0 is still not monitoring.
  EXPECT_TRUE(cameras.calls.isEmpty()) << cameras.calls.join(u',').toStdString();
  EXPECT_FALSE(cameras.cams[0].monitoring);

  cookie = own;
  // The same command from its own session, with the right token and camera, acts exactly once.
  EXPECT_EQ(get("/monitoring?camera=0&token=" + token).status, 200);
  EXPECT_EQ(cameras.calls, QStringList({"monitoring 0"}));
}

// The session table: a new session for a browser without a (known) cookie, idle sessions
// expire, and a full table drops the session used longest ago.
TEST_F(WebSiteTest, SessionsExpireAndTheTableIsBounded) {
  ASSERT_EQ(get("/camera?id=1").status, 200);
  const std::string first = cookie;
  // Exactly kExpireAfter_ms after the last use, the session is still valid.
  now += qv::WebState::kExpireAfter_ms;
  EXPECT_EQ(get("/frame.jpg").status, 200);
  EXPECT_EQ(cookie, first) << "used just in time";
  // One millisecond more than kExpireAfter_ms since that use, and the old cookie is no longer
  // known, so a new session is made.
  now += qv::WebState::kExpireAfter_ms + 1;
  EXPECT_EQ(get("/frame.jpg").status, 200);
  EXPECT_NE(cookie, first) << "expired: a new session";
  EXPECT_EQ(session()->WebCameraIndex, -1) << "a new session shows no camera yet";

  const std::string kept = cookie;
  // Creates kMaxSessions cookie-less sessions, one millisecond apart. Halfway through, `kept` is
  // used again, so it is no longer among the oldest when the full table has to drop one.
  for (int i = 0; i < qv::WebState::kMaxSessions; ++i) {
    now += 1;
    if (i == qv::WebState::kMaxSessions / 2) {
      cookie = kept;  // used halfway: not the oldest any more
      ASSERT_EQ(get("/camera?id=0").status, 200);
    }
    cookie.clear();
    ASSERT_EQ(get("/s.css").status, 200);
  }
  EXPECT_EQ(state.size(), qv::WebState::kMaxSessions);
  cookie = kept;
  ASSERT_NE(session(), nullptr);
  // The camera that `kept` chose in its halfway request is still there.
  EXPECT_EQ(session()->WebCameraIndex, 0);
}

TEST_F(WebSiteTest, RedirectsAndNotFound) {
  // An empty path redirects to "/", and "/" redirects to the first camera's page.
  WebReply r = get("");
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.location, "/");
  r = get("/");
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.location, "/camera?id=0");
  // Paths match exactly and case-sensitively: a trailing slash or upper case is 404.
  for (const char* p : {"/nothing", "/camera/", "/S.CSS", "/stream.jpg", "/test2"})
    EXPECT_EQ(get(p).status, 404) << p;
}

TEST_F(WebSiteTest, StaticFilesCarryTheirTypes) {
  struct Case {
    const char* path;
    const char* type;
    QByteArray body;
  } cases[] = {{"/s.css", "text/css; charset=utf-8", resources.styleSheet},
               {"/print.css", "text/css; charset=utf-8", resources.printStyleSheet},
               {"/darkblue.jpg", "image/jpeg", resources.headerImage},
               {"/greybg.jpg", "image/jpeg", resources.greyImage},
               {"/frame.jpg?id=1476475488", "image/jpeg", resources.placeholder}};
  // The session made by the first case shows no camera yet, so /frame.jpg returns the placeholder.
  for (const Case& c : cases) {
    const WebReply r = get(c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.contentType, c.type) << c.path;
    EXPECT_FALSE(c.body.isEmpty()) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
  }
  EXPECT_TRUE(resources.styleSheet.contains(".center-fit"));
  EXPECT_TRUE(resources.printStyleSheet.contains(".noprint"));
  // The placeholder decodes to 238x94, not to the 320x240 camera frames.
  EXPECT_EQ(decodeJpeg(resources.placeholder).size(), QSize(238, 94));
  EXPECT_FALSE(decodeJpeg(resources.headerImage).isNull());
  EXPECT_FALSE(decodeJpeg(resources.greyImage).isNull());
}

TEST_F(WebSiteTest, TestAnswersTheTitleWithoutLogin) {
  // test() takes no request and needs no credentials. Its body is the appTitle given to the site.
  const WebReply r = site->test();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(r.body, "Quorvex");
  EXPECT_EQ(state.size(), 0) << "the test page is no login";
}

// Camera 1 is monitoring and recording, so the page offers "Stop" for both.
TEST_F(WebSiteTest, AdminPageShowsLabelsLinksAndEscapedTitles) {
  WebReply r = get("/camera?id=1");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
  const QString page = QString::fromUtf8(r.body);
  EXPECT_TRUE(page.contains(QStringLiteral(">Stop Monitoring</a>")));
  EXPECT_TRUE(page.contains(QStringLiteral(">Stop Recording</a>")));
  EXPECT_TRUE(page.contains(QStringLiteral(
      "<a href=\"/camera?id=0\">Yard</a> | "
      "<a href=\"/camera?id=1\">Gate &lt;1&gt; &amp; &quot;2&quot;</a> | ")));
  EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"headerapp\">Gate &lt;1&gt; &amp; &quot;2&quot;</td>")));
  // No "{name}" placeholder is left on the page.
  EXPECT_FALSE(page.contains(QRegularExpression(QStringLiteral("\\{[a-z_]+\\}"))))
      << "every placeholder is filled";
  EXPECT_TRUE(page.contains(QStringLiteral("setTimeout(updatelink, 333)")));
  EXPECT_TRUE(page.contains(QStringLiteral("frame.jpg?id=1476475612")));
  EXPECT_EQ(session()->WebCameraIndex, 1);

  r = get("/camera?id=0");
  const QString first = QString::fromUtf8(r.body);
  // Camera 0 has both flags off, so the labels become "Start".
  EXPECT_TRUE(first.contains(QStringLiteral(">Start Monitoring</a>")));
  EXPECT_TRUE(first.contains(QStringLiteral(">Start Recording</a>")));
  EXPECT_TRUE(first.contains(QStringLiteral("<td class=\"headerapp\">Yard</td>")));
}

TEST_F(WebSiteTest, StandardUserWatchesOnly) {
  WebReply r = get("/camera?id=1", "viewer:look");
  ASSERT_EQ(r.status, 200);
  const QString page = QString::fromUtf8(r.body);
  // A standard user's command links are bare paths with no text, and the word "Monitoring" appears
  // nowhere on the page.
  EXPECT_TRUE(page.contains(QStringLiteral("href=\"/monitoring\"></a>")));
  EXPECT_TRUE(page.contains(QStringLiteral("href=\"/recording\"></a>")));
  EXPECT_FALSE(page.contains(QStringLiteral("Monitoring")));
  // Commands from a standard user are refused with 403 even before any token is checked, and no
  // camera moves.
  for (const char* command : {"/monitoring", "/recording", "/left", "/up", "/down", "/right"}) {
    r = get(command, "viewer:look");
    EXPECT_EQ(r.status, 403) << command;
    EXPECT_FALSE(r.move) << command;
  }
  EXPECT_TRUE(cameras.calls.isEmpty());
  EXPECT_EQ(get("/frame.jpg", "viewer:look").status, 200);
}

TEST_F(WebSiteTest, AdminCommandsActOnTheShownCamera) {
  WebReply r = command("/monitoring");
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(cameras.cams[0].monitoring);
  // The page returned by a command already reflects the new state.
  EXPECT_TRUE(r.body.contains(">Stop Monitoring</a>")) << "the label follows the action";
  r = command("/recording");
  EXPECT_TRUE(cameras.cams[0].recording);
  EXPECT_TRUE(r.body.contains(">Stop Recording</a>"));
  EXPECT_EQ(cameras.calls, QStringList({"monitoring 0", "recording 0"}));

  // Each arrow maps to the axis and direction given to the camera's start call: left and down are
  // "plain", right and up are "opposite".
  struct Arrow {
    const char* path;
    const char* axis;
    const char* direction;
  } arrows[] = {{"/left", "Pan", "plain"},
                {"/right", "Pan", "opposite"},
                {"/up", "Tilt", "opposite"},
                {"/down", "Tilt", "plain"}};
  for (const Arrow& a : arrows) {
    // The page is reloaded before each arrow so the link carries the current token, and the call
    // log is cleared so only this arrow's calls remain.
    const WebReply before = get("/camera?id=0");
    cameras.calls.clear();
    r = get(linkTo(before, a.path));
    // An arrow answers with a move (camera and axis) after the camera has started. finishMove
    // stops that axis and returns the session's page.
    ASSERT_TRUE(r.move) << a.path;
    EXPECT_EQ(r.move->camera, 0);
    EXPECT_EQ(r.move->axis, QString::fromLatin1(a.axis));
    EXPECT_EQ(cameras.calls, QStringList({QStringLiteral("start 0 %1 %2").arg(a.axis, a.direction)}));
    const WebReply page = site->finishMove(*r.move);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(">Stop Monitoring</a>"));
    EXPECT_EQ(linkTo(page, "/monitoring"), linkTo(before, "/monitoring")) << "the session's page";
    EXPECT_EQ(cameras.calls.last(), QStringLiteral("stop 0 %1").arg(a.axis));
  }
}

TEST_F(WebSiteTest, CommandsWithoutAValidCameraAreNotFound) {
  // Ids 2, -1 and 99999 name no camera. The page is still served, but its command links are bare,
  // and commands for that id are 404 even with the session's token.
  for (const int id : {2, -1, 99999}) {
    const WebReply page = get("/camera?id=" + std::to_string(id));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(linkTo(page, "/monitoring"), "/monitoring") << "no camera, nothing to command";
    const std::string query = "?camera=" + std::to_string(id) + "&token=" + session()->token.toStdString();
    for (const char* command : {"/monitoring", "/recording", "/up"})
      EXPECT_EQ(get(command + query).status, 404) << id << command;
  }
  EXPECT_TRUE(cameras.calls.isEmpty());
}

TEST_F(WebSiteTest, OutOfRangeCameraRendersWithoutACamera) {
  const WebReply r = get("/camera?id=5");
  ASSERT_EQ(r.status, 200);
  const QString page = QString::fromUtf8(r.body);
  // An out-of-range id renders with an empty camera name, bare command links and the full camera
  // list.
  EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"headerapp\"></td>")));
  EXPECT_TRUE(page.contains(QStringLiteral("href=\"/monitoring\"></a>")));
  EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"/camera?id=1\">")));
  EXPECT_EQ(session()->WebCameraIndex, 5) << "the requested value is kept";
}

TEST_F(WebSiteTest, NoCamerasListsNoCamerasAndResetsTheIndex) {
  // With no cameras, "/" still redirects to id 0. The page then says NO CAMERAS, and the stored
  // index becomes -1.
  cameras.cams.clear();
  EXPECT_EQ(get("/").location, "/camera?id=0");
  const WebReply r = get("/camera?id=0");
  ASSERT_EQ(r.status, 200);
  const QString page = QString::fromUtf8(r.body);
  EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"headercameras\" colspan=\"2\">NO CAMERAS</td>")));
  EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"headerapp\"></td>")));
  EXPECT_EQ(session()->WebCameraIndex, -1);
}

TEST_F(WebSiteTest, BadCameraQueryIsAnErrorAndKeepsTheIndex) {
  ASSERT_EQ(get("/camera?id=1").status, 200);
  // A non-numeric, empty, trailing-character, overflowing or space-led id gives a 500 plain-text
  // error and leaves the session's camera unchanged.
  for (const char* target : {"/camera?id=abc", "/camera?id=", "/camera?x", "/camera?id=1x",
                             "/camera?id=99999999999", "/camera?id= 1"}) {
    const WebReply r = get(target);
    EXPECT_EQ(r.status, 500) << target;
    EXPECT_TRUE(r.body.contains("is not a valid integer value")) << target;
    EXPECT_EQ(r.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(session()->WebCameraIndex, 1) << target;
  }
  // An empty query keeps the camera; any three characters stand for "id=".
  EXPECT_EQ(get("/camera").status, 200);
  EXPECT_EQ(session()->WebCameraIndex, 1);
  // "xy=0": the first three characters are skipped whatever they are, and "0" is parsed.
  EXPECT_EQ(get("/camera?xy=0").status, 200);
  EXPECT_EQ(session()->WebCameraIndex, 0);
}

// parseCameraQuery accepts "id=" followed by one optional sign and decimal digits that fit an int.
// It rejects overflow, an empty or missing value, a doubled sign, hex, trailing characters and
// further parameters.
TEST(WebPage, ParseCameraQuery) {
  struct Case {
    const char* query;
    std::optional<int> id;
  } cases[] = {{"id=0", 0},       {"id=12", 12},  {"id=-1", -1},         {"id=+3", 3},
               {"id=2147483647", 2147483647}, {"id=2147483648", std::nullopt},
               {"id=", std::nullopt}, {"id", std::nullopt}, {"id=++1", std::nullopt},
               {"id=+-1", std::nullopt}, {"id=0x10", std::nullopt}, {"id=1 ", std::nullopt},
               {"id=1&x=2", std::nullopt}, {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(qv::parseCameraQuery(c.query), c.id) << c.query;
}

TEST(WebPage, FillsEveryOccurrenceLineByLine) {
  qv::PageValues v;
  v.softwareName = QStringLiteral("Q");
  v.monitoring = QStringLiteral("M");
  v.recording = QStringLiteral("R");
  v.cameraName = QStringLiteral("C");
  v.cameraLinks = QStringLiteral("L");
  // Every occurrence of each known placeholder is replaced line by line, so "{software_name}"
  // twice gives "QQ", while an unknown placeholder stays as it is.
  const QStringList out = qv::fillPageTemplate(
      {QStringLiteral("{software_name}{software_name}"), QStringLiteral("{monitoring}/{recording}"),
       QStringLiteral("<{camera_name}>"), QStringLiteral("{links_to_cameras_here}"),
       QStringLiteral("{unknown}")},
      v);
  EXPECT_EQ(out, QStringList({"QQ", "M/R", "<C>", "L", "{unknown}"}));
  // An empty camera list gives "NO CAMERAS". Otherwise each name becomes a link to its index,
  // followed by " | ".
  EXPECT_EQ(qv::cameraLinks({}), QStringLiteral("NO CAMERAS"));
  EXPECT_EQ(qv::cameraLinks({QStringLiteral("A")}), QStringLiteral("<a href=\"/camera?id=0\">A</a> | "));
}

// ---------------------------------------------------------------- the live picture

TEST_F(WebSiteTest, LivePictureOnlyWhileSomebodyWatches) {
  // With no session, a tick asks no camera for a frame and jpeg(0) is the placeholder.
  live->tick();
  EXPECT_EQ(cameras.frameRequests, 0) << "nobody asked yet";
  EXPECT_EQ(live->jpeg(0), resources.placeholder);

  // Once a session shows camera 0, one tick fetches one frame, and the blue frame decodes at full
  // size.
  ASSERT_EQ(get("/camera?id=0").status, 200);
  live->tick();
  EXPECT_EQ(cameras.frameRequests, 1);
  const QImage first = decodeJpeg(live->jpeg(0));
  ASSERT_EQ(first.size(), QSize(320, 240));
  EXPECT_GT(qBlue(first.pixel(160, 120)), 200);

  // Shared: serving it again does not encode again.
  EXPECT_EQ(get("/frame.jpg").body, live->jpeg(0));
  EXPECT_EQ(get("/frame.jpg").body, live->jpeg(0));
  // Both /frame.jpg requests returned the same encoded picture, encoded only once.
  EXPECT_EQ(live->encodedCount(), 1);

  now += 10999;  // ten whole seconds since the last request: still wanted
  live->tick();
  EXPECT_TRUE(session()->WebFramesWanted);
  // 11000 ms after the session's last request, the tick clears WebFramesWanted.
  now += 1;
  live->tick();
  EXPECT_FALSE(session()->WebFramesWanted);
  const int asked = cameras.frameRequests;
  // No session wants frames, so the tick asks for none.
  live->tick();
  EXPECT_EQ(cameras.frameRequests, asked) << "idle: the engine is left alone";
  // The next request resumes production.
  ASSERT_EQ(get("/frame.jpg").status, 200);
  live->tick();
  EXPECT_EQ(cameras.frameRequests, asked + 1);
}

TEST_F(WebSiteTest, LivePictureCarriesTheMarksAndKeepsItsLastPictureOnEmptyFrames) {
  ASSERT_EQ(get("/camera?id=1").status, 200);  // gray, monitoring and recording
  live->tick();
  QImage img = decodeJpeg(live->jpeg(1));
  ASSERT_EQ(img.size(), QSize(320, 240));
  // With both flags on, a strong red mark appears near the top-left corner.
  const QRgb dot = img.pixel(30, 30);
  EXPECT_GT(qRed(dot), 200);
  EXPECT_LT(qGreen(dot), 60);
  // A green disc appears near the bottom-left: dark green just left of it, lighter green to its
  // right. The centre stays grey.
  const QRgb radarDark = img.pixel(16, 240 - 30);   // left of the disc: the dark green
  EXPECT_LT(qRed(radarDark), 60);
  EXPECT_GT(qGreen(radarDark), 90);
  EXPECT_LT(qGreen(radarDark), 160);
  const QRgb radarLight = img.pixel(44, 240 - 30);  // right of the disc: inside the pie
  EXPECT_GT(qGreen(radarLight), 170);
  EXPECT_GT(qRed(radarLight), 90);
  const QRgb plain = img.pixel(160, 120);
  EXPECT_NEAR(qRed(plain), qGreen(plain), 12);

  // A camera neither recording nor monitoring: no marks.
  ASSERT_EQ(get("/camera?id=0").status, 200);
  live->tick();
  img = decodeJpeg(live->jpeg(0));
  EXPECT_LT(qRed(img.pixel(30, 30)), 60);
  EXPECT_GT(qBlue(img.pixel(30, 30)), 200);
  EXPECT_GT(qBlue(img.pixel(30, 240 - 30)), 200);

  // An empty frame leaves the previous picture.
  const QByteArray before = live->jpeg(0);
  cameras.cams[0].frame = QImage();
  live->tick();
  EXPECT_EQ(live->jpeg(0), before);
}

// Several browsers, several cameras: each tick encodes every camera some watching session
// shows, once, whoever else shows it; each session's /frame.jpg is its own camera's picture.
TEST_F(WebSiteTest, LivePictureFollowsEachSessionsCamera) {
  // Three browsers on two cameras, two of them on camera 0.
  struct Browser {
    const char* login;
    int camera;
    std::string cookie;
  } browsers[] = {{"admin:pw", 0, {}}, {"viewer:look", 1, {}}, {"viewer:look", 0, {}}};
  for (Browser& b : browsers) {
    cookie.clear();
    ASSERT_EQ(get("/camera?id=" + std::to_string(b.camera), b.login).status, 200);
    b.cookie = cookie;
  }
  live->tick();
  // Three watching sessions but two cameras: two frame requests and two encodes.
  EXPECT_EQ(cameras.frameRequests, 2) << "once per camera, not per session";
  EXPECT_EQ(live->encodedCount(), 2);
  for (Browser& b : browsers) {
    cookie = b.cookie;
    const QImage img = decodeJpeg(get("/frame.jpg", b.login).body);
    ASSERT_EQ(img.size(), QSize(320, 240)) << b.camera;
    const QRgb centre = img.pixel(160, 120);
    if (b.camera == 0)
      EXPECT_GT(qBlue(centre), 200) << "camera 0 is blue";
    else
      EXPECT_NEAR(qRed(centre), qBlue(centre), 12) << "camera 1 is grey";
  }
  // Both camera 0 sessions log off: only camera 1 is still encoded.
  for (const int i : {0, 2}) {
    cookie = browsers[i].cookie;
    ASSERT_EQ(get("/logoff", browsers[i].login).status, 200);
  }
  cameras.frameRequests = 0;
  live->tick();
  EXPECT_EQ(cameras.frameRequests, 1);
  EXPECT_EQ(live->encodedCount(), 3);
  // A session showing no camera gets the placeholder.
  cookie.clear();
  // Camera 7 does not exist, so this session's /frame.jpg is the placeholder.
  ASSERT_EQ(get("/camera?id=7").status, 200);
  EXPECT_EQ(get("/frame.jpg").body, resources.placeholder);
}

TEST(WebMarks, DrawsNothingOnAPlainOrEmptyFrame) {
  QImage img(100, 100, QImage::Format_RGB32);
  img.fill(Qt::black);
  const QImage copy = img;
  // With both flags off the image is untouched, and a null image stays null even with both flags
  // on.
  qv::drawStatusMarks(img, false, false);
  EXPECT_EQ(img, copy);
  QImage empty;
  qv::drawStatusMarks(empty, true, true);
  EXPECT_TRUE(empty.isNull());
}

}  // namespace
