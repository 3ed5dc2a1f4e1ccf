// The HTTP side in process on loopback: replies reach the wire with their headers, work is
// handed to the GUI thread while the connection holds no thread, a closing program answers
// waiting requests instead of hanging, and slow, flooding or oversized clients cannot keep
// others from being served.
#include "web/GuiAnswer.h"
#include "web/GuiHandOff.h"
#include "web/WebHttpServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HttpTestClient.h"

namespace {

using namespace std::chrono_literals;
using qvtest::httpRequest;
using qvtest::HttpOptions;

std::string url(int port, const std::string& target) {
  return "http://127.0.0.1:" + std::to_string(port) + target;
}

// Runs `client` on a thread while this (GUI) thread keeps processing events.
template <class T>
T whileProcessingEvents(std::function<T()> client, int limitMs = 10000) {
  std::future<T> f = std::async(std::launch::async, std::move(client));
  QElapsedTimer t;
  t.start();
  while (f.wait_for(0ms) != std::future_status::ready && t.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return f.get();
}

qv::WebReply failed() {
  qv::WebReply r;
  r.status = 503;
  r.contentType = "text/plain";
  r.body = "closing";
  return r;
}

TEST(WebServer, RepliesReachTheWireFromTheGuiThread) {
  qv::GuiHandOff handOff;
  std::atomic<bool> ranOnGui{true};
  qv::WebHttpServer server([&](const qv::WebRequest& request) {
    auto reply = handOff.call(
        [&, request] {
          ranOnGui = ranOnGui && QThread::currentThread() == QCoreApplication::instance()->thread();
          qv::WebReply r;
          if (request.path == "/challenge") {
            r.status = 401;
            r.realm = "mydomain";
            r.contentType = "text/html; charset=utf-8";
            r.body = "401 Authorization Required";
          } else if (request.path == "/go") {
            r.status = 302;
            r.location = "/camera?id=0";
          } else {
            r.contentType = "text/plain";
            r.body = QByteArray::fromStdString(request.path + "|" + request.query + "|" +
                                               request.authorization.value_or("-"));
          }
          return r;
        },
        5s);
    return reply.value_or(failed());
  });
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0)) << server.errorText().toStdString();
  const int port = server.port();

  struct Seen {
    int status[3];
    std::string realm, location, body, type;
  };
  const Seen seen = whileProcessingEvents<Seen>([port] {
    Seen s{};
    const auto a = httpRequest(url(port, "/challenge"));
    s.status[0] = a.status;
    s.realm = a.header("WWW-Authenticate");
    const auto b = httpRequest(url(port, "/go"));
    s.status[1] = b.status;
    s.location = b.header("Location");
    HttpOptions o;
    o.headers = {"Authorization: Basic abc"};
    const auto d = httpRequest(url(port, "/camera?id=%31&x"), o);
    s.status[2] = d.status;
    s.body = d.body;
    s.type = d.header("Content-Type");
    return s;
  });
  EXPECT_EQ(seen.status[0], 401);
  EXPECT_EQ(seen.realm, "Basic realm=\"mydomain\"");
  EXPECT_EQ(seen.status[1], 302);
  EXPECT_EQ(seen.location, "/camera?id=0");
  EXPECT_EQ(seen.status[2], 200);
  EXPECT_EQ(seen.body, "/camera|id=%31&x|Basic abc") << "the query arrives as sent";
  EXPECT_EQ(seen.type, "text/plain");
  EXPECT_TRUE(ranOnGui);
  server.stop();
  EXPECT_FALSE(server.isRunning());
}

TEST(WebServer, ClosingAnswersAWaitingRequestAndStopReturns) {
  qv::GuiHandOff handOff;
  std::atomic<int> waiting{0};
  std::atomic<bool> ran{false};
  qv::WebHttpServer server([&](const qv::WebRequest&) {
    ++waiting;
    auto reply = handOff.call([&] { ran = true; return qv::WebReply{}; }, 60s);
    return reply.value_or(failed());
  });
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0));
  const int port = server.port();
  // The GUI thread is busy (it processes no events) while the request arrives.
  std::future<int> client = std::async(std::launch::async, [port] {
    HttpOptions o;
    o.timeout_ms = 20000;
    return httpRequest(url(port, "/frame.jpg"), o).status;
  });
  QElapsedTimer t;
  t.start();
  while (waiting == 0 && t.elapsed() < 5000) QThread::msleep(5);
  ASSERT_EQ(waiting, 1);
  QThread::msleep(50);
  // Shutdown: the hand-off answers first, then the server joins its threads.
  t.restart();
  handOff.close();
  server.stop();
  EXPECT_LT(t.elapsed(), 3000);
  ASSERT_EQ(client.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(client.get(), 503);
  // Work queued before the close never runs late.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  // Later calls fail at once.
  t.restart();
  EXPECT_FALSE(handOff.call([] { return qv::WebReply{}; }, 5s));
  EXPECT_LT(t.elapsed(), 100);
}

TEST(WebServer, HandOffTimeoutDropsTheWork) {
  qv::GuiHandOff handOff;
  std::atomic<bool> ran{false};
  std::future<bool> answered = std::async(std::launch::async, [&] {
    return handOff.call([&] { ran = true; return qv::WebReply{}; }, 200ms).has_value();
  });
  ASSERT_EQ(answered.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(answered.get());
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  // From the GUI thread itself the call is refused rather than deadlocking.
  EXPECT_FALSE(handOff.call([] { return qv::WebReply{}; }, 5s));
}

// The same without a waiting thread: a GUI thread that does not get to the work in time gives
// "busy" and the work is dropped; close() answers what is still posted or delayed at once, as
// "closed"; later posts are refused at once.
TEST(WebServer, PostedWorkTimesOutOrIsClosed) {
  using Outcome = std::pair<bool, bool>;  // an answer came, busy
  qv::GuiHandOff handOff;
  std::atomic<bool> ran{false};
  std::promise<Outcome> late;
  handOff.post([&] { ran = true; return qv::WebReply{}; }, 200ms,
               [&](std::optional<qv::WebReply> r, bool busy) { late.set_value({r.has_value(), busy}); });
  auto lateAnswer = late.get_future();
  ASSERT_EQ(lateAnswer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(lateAnswer.get(), Outcome(false, true));
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);

  std::promise<bool> shortDelay;
  handOff.after(50ms, [&](bool open) { shortDelay.set_value(open); });
  auto shortDone = shortDelay.get_future();
  ASSERT_EQ(shortDone.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(shortDone.get());

  std::promise<bool> longDelay;
  std::promise<Outcome> waiting;
  handOff.after(60s, [&](bool open) { longDelay.set_value(open); });
  handOff.post([&] { ran = true; return qv::WebReply{}; }, 60s,
               [&](std::optional<qv::WebReply> r, bool busy) { waiting.set_value({r.has_value(), busy}); });
  handOff.close();
  auto longDone = longDelay.get_future();
  auto waitingDone = waiting.get_future();
  ASSERT_EQ(longDone.wait_for(0ms), std::future_status::ready) << "answered by close() itself";
  EXPECT_FALSE(longDone.get());
  ASSERT_EQ(waitingDone.wait_for(0ms), std::future_status::ready);
  EXPECT_EQ(waitingDone.get(), Outcome(false, false));
  std::promise<Outcome> refused;
  handOff.post([&] { ran = true; return qv::WebReply{}; }, 60s,
               [&](std::optional<qv::WebReply> r, bool busy) { refused.set_value({r.has_value(), busy}); });
  auto refusedDone = refused.get_future();
  ASSERT_EQ(refusedDone.wait_for(0ms), std::future_status::ready);
  EXPECT_EQ(refusedDone.get(), Outcome(false, false));
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

TEST(WebServer, FailingWorkAnswersWithItsErrorText) {
  qv::GuiHandOff handOff;
  const std::optional<qv::WebReply> reply = whileProcessingEvents<std::optional<qv::WebReply>>([&] {
    return handOff.call([]() -> qv::WebReply { throw std::runtime_error("engine failed"); }, 5s);
  });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(reply->body, "engine failed");
}

TEST(WebServer, BusyGuiThreadIsToldApartFromClosing) {
  qv::GuiHandOff handOff;
  qv::WebHttpServer server([&](const qv::WebRequest&) {
    return qv::answerOnGuiThread(
        handOff,
        [] {
          qv::WebReply r;
          r.contentType = "text/plain";
          r.body = "frame";
          return r;
        },
        300ms);
  });
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0));
  const int port = server.port();
  struct Answer {
    int status = -1;
    std::string retryAfter, body;
  };
  auto get = [port] {
    const auto r = httpRequest(url(port, "/frame.jpg"));
    Answer a;
    a.status = r.status;
    a.retryAfter = r.header("Retry-After");
    a.body = r.body;
    return a;
  };

  // This (GUI) thread is blocked in the wait, as by a long call: the browser hears "busy, come
  // back shortly", not "closing".
  const Answer busy = std::async(std::launch::async, get).get();
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.retryAfter, "2");
  EXPECT_EQ(busy.body, "The program is busy. Please try again in a moment.");

  // Once the GUI thread turns again, the same request is served.
  const Answer served = whileProcessingEvents<Answer>(get);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, "frame");

  // Closing keeps its own answer, without an invitation to retry.
  handOff.close();
  const Answer closing = std::async(std::launch::async, get).get();
  EXPECT_EQ(closing.status, 503);
  EXPECT_EQ(closing.retryAfter, "");
  EXPECT_EQ(closing.body, "The program is closing.");
  server.stop();
}

TEST(WebServer, SlowAndOversizedRequestsAreCut) {
  std::atomic<int> handled{0};
  qv::WebHttpServer server([&](const qv::WebRequest&) {
    ++handled;
    qv::WebReply r;
    r.contentType = "text/plain";
    r.body = "ok";
    return r;
  });
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0));
  const quint16 port = quint16(server.port());

  // A client that starts a request and stalls is cut at the idle time-out, never handled.
  QTcpSocket slow;
  slow.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(slow.waitForConnected(3000));
  slow.write("GET /frame.jpg HTTP/1.1\r\nHost: x\r\n");
  slow.flush();
  QElapsedTimer t;
  t.start();
  const bool closed = slow.waitForDisconnected((qv::WebHttpServer::kIdleTimeout_s + 3) * 1000) ||
                      slow.state() == QAbstractSocket::UnconnectedState;
  EXPECT_TRUE(closed);
  EXPECT_GE(t.elapsed(), (qv::WebHttpServer::kIdleTimeout_s - 1) * 1000);
  EXPECT_EQ(handled, 0);

  // A huge header, a huge target, a body beyond the limit: refused, never handled.
  HttpOptions bigHeader;
  bigHeader.headers = {"X-Fill: " + std::string(64 * 1024, 'a')};
  const auto h = httpRequest(url(port, "/x"), bigHeader);
  EXPECT_TRUE(h.status < 0 || h.status >= 400) << h.status;
  const auto target = httpRequest(url(port, "/x?" + std::string(64 * 1024, 'b')));
  EXPECT_TRUE(target.status < 0 || target.status >= 400) << target.status;
  // The site serves GET only, so any POST is refused; what tells the size limit apart is its
  // own status, 413, while a body just under the limit gets the route's 404.
  HttpOptions post;
  post.method = "POST";
  post.body = std::string(1024 * 1024, 'c');
  EXPECT_EQ(httpRequest(url(port, "/x"), post).status, 413);
  post.body = std::string(qv::WebHttpServer::kMaxPayload - 1, 'c');
  EXPECT_EQ(httpRequest(url(port, "/x"), post).status, 404);
  EXPECT_EQ(handled, 0);
  const auto fine = httpRequest(url(port, "/x"));
  EXPECT_EQ(fine.status, 200);
  EXPECT_EQ(fine.body, "ok");
  EXPECT_EQ(handled, 1);
}

TEST(WebServer, BusyPortIsReported) {
  qv::WebHttpServer first([](const qv::WebRequest&) { return qv::WebReply{}; });
  ASSERT_TRUE(first.start(QStringLiteral("127.0.0.1"), 0));
  qv::WebHttpServer second([](const qv::WebRequest&) { return qv::WebReply{}; });
  EXPECT_FALSE(second.start(QStringLiteral("127.0.0.1"), first.port()));
  EXPECT_FALSE(second.errorText().isEmpty());
  EXPECT_FALSE(second.isRunning());
  // Moving to another port works and frees the old one.
  const int old = first.port();
  ASSERT_TRUE(first.start(QStringLiteral("127.0.0.1"), 0));
  EXPECT_TRUE(second.start(QStringLiteral("127.0.0.1"), old));
}

// What the site decides by reaches it from the wire: the peer's address, the session cookie
// among others, HEAD told apart from GET; and a reply's cookie and retry time reach the wire.
TEST(WebServer, RequestsCarryAddressCookieAndMethod) {
  std::mutex m;
  std::vector<qv::WebRequest> seen;
  qv::WebHttpServer server([&](const qv::WebRequest& r) {
    std::lock_guard lock(m);
    seen.push_back(r);
    qv::WebReply reply;
    reply.status = r.path == "/slow" ? 429 : 200;
    reply.contentType = "text/plain";
    reply.body = "ok";
    reply.setCookie = "qvsession=0123; Path=/; HttpOnly; SameSite=Strict";
    reply.retryAfter_s = r.path == "/slow" ? 42 : 0;
    return reply;
  });
  ASSERT_TRUE(server.start(QStringLiteral("0.0.0.0"), 0));
  struct Case {
    const char* what;
    std::string source;
    std::string method;
    std::vector<std::string> headers;
    std::string cookie;  // as the site should see it
    bool head;
  } cases[] = {
      {"plain", "127.0.0.1", "GET", {}, "", false},
      {"other address", "127.0.0.2", "GET", {}, "", false},
      {"cookie among others", "127.0.0.3", "GET", {"Cookie: a=1; qvsession=abc; b=2"}, "abc", false},
      {"other cookies only", "127.0.0.1", "GET", {"Cookie: qvsessionx=1; xqvsession=2"}, "", false},
      {"HEAD", "127.0.0.1", "HEAD", {}, "", true},
  };
  for (const Case& c : cases) {
    HttpOptions o;
    o.sourceAddress = c.source;
    o.method = c.method;
    o.headers = c.headers;
    const auto a = httpRequest(url(server.port(), "/x"), o);
    EXPECT_EQ(a.status, 200) << c.what << a.error;
    EXPECT_EQ(a.header("Set-Cookie"), "qvsession=0123; Path=/; HttpOnly; SameSite=Strict") << c.what;
    std::lock_guard lock(m);
    ASSERT_FALSE(seen.empty()) << c.what;
    EXPECT_EQ(seen.back().clientAddress, c.source) << c.what;
    EXPECT_EQ(seen.back().sessionCookie, c.cookie) << c.what;
    EXPECT_EQ(seen.back().head, c.head) << c.what;
    EXPECT_FALSE(seen.back().tls) << c.what;
  }
  const auto slow = httpRequest(url(server.port(), "/slow"));
  EXPECT_EQ(slow.status, 429);
  EXPECT_EQ(slow.header("Retry-After"), "42");
}

// A raw connection from `source` (a loopback address), for clients that misbehave.
int connectFrom(const char* source, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(quint16(port));
  ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server has closed `fd` (an answer to a half request would also count as data;
// none is expected).
bool closedByServer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
  return n <= 0;
}

int countClosed(const std::vector<int>& fds) {
  int n = 0;
  for (int fd : fds) n += closedByServer(fd) ? 1 : 0;
  return n;
}

qv::WebReply frameReply() {
  qv::WebReply r;
  r.contentType = "image/jpeg";
  r.body = "frame";
  return r;
}

// Many more requests than server threads wait on a GUI thread that does not turn: none holds a
// thread, so a request the server answers itself still goes through; when the GUI thread turns,
// every waiting request is answered.
TEST(WebServer, WaitingRequestsHoldNoThread) {
  qv::GuiHandOff handOff;
  std::atomic<int> ranOffGui{0};
  qv::WebHttpServer server([&](const qv::WebRequest& request, qv::WebHttpServer::Respond respond) {
    if (request.path == "/test") {
      qv::WebReply r;
      r.contentType = "text/html";
      r.body = "Quorvex";
      respond(r);
      return;
    }
    qv::answerOnGuiThread(
        handOff,
        [&] {
          if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++ranOffGui;
          return frameReply();
        },
        60s, std::move(respond));
  });
  ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0));
  const int port = server.port();
  const int waiting = 3 * qv::WebHttpServer::kThreads;
  std::vector<std::future<qvtest::HttpAnswer>> clients;
  for (int i = 0; i < waiting; ++i)
    clients.push_back(std::async(std::launch::async, [port] {
      HttpOptions o;
      o.timeout_ms = 30000;
      return httpRequest(url(port, "/frame.jpg"), o);
    }));
  QElapsedTimer t;
  t.start();
  while (server.waitingRequests() < waiting && t.elapsed() < 15000) QThread::msleep(10);
  ASSERT_EQ(server.waitingRequests(), waiting);

  HttpOptions quick;
  quick.timeout_ms = 5000;
  const auto test = httpRequest(url(port, "/test"), quick);
  EXPECT_EQ(test.status, 200) << test.error;
  EXPECT_EQ(test.body, "Quorvex");
  EXPECT_EQ(server.waitingRequests(), waiting) << "nobody was answered while the GUI thread stood";

  t.restart();
  auto allReady = [&] {
    for (auto& c : clients)
      if (c.wait_for(0ms) != std::future_status::ready) return false;
    return true;
  };
  while (!allReady() && t.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  for (auto& c : clients) {
    ASSERT_EQ(c.wait_for(0ms), std::future_status::ready);
    const auto a = c.get();
    EXPECT_EQ(a.status, 200) << a.error;
    EXPECT_EQ(a.body, "frame");
    EXPECT_EQ(a.header("Content-Type"), "image/jpeg");
  }
  EXPECT_EQ(ranOffGui, 0);
  EXPECT_EQ(server.waitingRequests(), 0);
}

// Shutdown with requests waiting on the GUI thread: each is answered "closing", stop() returns,
// and work not run yet never runs. The hand-off closing first is the program's order; the
// server stopping alone must answer them too (a suspended connection must not outlive it).
TEST(WebServer, ShutdownAnswersSuspendedRequests) {
  for (const bool handOffClosesFirst : {true, false}) {
    SCOPED_TRACE(handOffClosesFirst ? "hand-off closes first" : "server stops alone");
    qv::GuiHandOff handOff;
    std::atomic<bool> ran{false};
    qv::WebHttpServer server([&](const qv::WebRequest&, qv::WebHttpServer::Respond respond) {
      qv::answerOnGuiThread(handOff, [&] { ran = true; return frameReply(); }, 60s,
                            std::move(respond));
    });
    server.setClosingReply(qv::closingReply());
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0));
    const int port = server.port();
    std::vector<std::future<qvtest::HttpAnswer>> clients;
    for (int i = 0; i < 5; ++i)
      clients.push_back(std::async(std::launch::async, [port] {
        HttpOptions o;
        o.timeout_ms = 20000;
        return httpRequest(url(port, "/frame.jpg"), o);
      }));
    QElapsedTimer t;
    t.start();
    while (server.waitingRequests() < 5 && t.elapsed() < 10000) QThread::msleep(5);
    ASSERT_EQ(server.waitingRequests(), 5);
    if (handOffClosesFirst) handOff.close();
    server.stop();
    EXPECT_FALSE(server.isRunning());
    for (auto& c : clients) {
      ASSERT_EQ(c.wait_for(5s), std::future_status::ready);
      const auto a = c.get();
      EXPECT_EQ(a.status, 503) << a.error;
      EXPECT_EQ(a.body, "The program is closing.");
    }
    // Work still queued: never run after a close; run but answered nowhere (and harmlessly)
    // after a bare stop.
    QCoreApplication::processEvents();
    if (handOffClosesFirst) {
      EXPECT_FALSE(ran);
    }
  }
}

// One address opening far more connections than the per-address limit, each trickling a
// request in: the excess is refused at once, the rest are cut at the idle time-out, and a
// client from another address is served all the while.
TEST(WebServer, FloodFromOneAddressLeavesOthersServed) {
  std::atomic<int> handled{0};
  qv::WebHttpServer server([&](const qv::WebRequest&) {
    ++handled;
    return frameReply();
  });
  ASSERT_TRUE(server.start(QStringLiteral("0.0.0.0"), 0));
  const int port = server.port();
  const int excess = 40;
  const int count = int(qv::WebHttpServer::kMaxConnectionsPerAddress) + excess;
  std::vector<int> flood;
  for (int i = 0; i < count; ++i) {
    const int fd = connectFrom("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    flood.push_back(fd);
    ASSERT_EQ(::send(fd, "GET /frame.jpg HTTP/1.1\r\nHost: x\r\nX-Fill: ", 41, MSG_NOSIGNAL), 41);
  }
  QElapsedTimer t;
  t.start();
  // Before any time-out could be the reason.
  while (countClosed(flood) < excess && t.elapsed() < (qv::WebHttpServer::kIdleTimeout_s - 1) * 1000)
    QThread::msleep(20);
  EXPECT_GE(countClosed(flood), excess);

  // Meanwhile the page and ten pictures for someone else.
  for (int i = 0; i < 11; ++i) {
    HttpOptions o;
    o.sourceAddress = "127.0.0.2";
    o.timeout_ms = 5000;
    const auto a = httpRequest(url(port, i == 0 ? "/camera?id=0" : "/frame.jpg"), o);
    EXPECT_EQ(a.status, 200) << i << " " << a.error;
  }

  // The trickle is slower than the idle time-out: every connection is cut.
  t.restart();
  while (countClosed(flood) < count && t.elapsed() < (qv::WebHttpServer::kIdleTimeout_s + 5) * 1000) {
    QThread::msleep(qv::WebHttpServer::kIdleTimeout_s * 1000 / 2 + 200);
    for (int fd : flood) ::send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    QThread::msleep(qv::WebHttpServer::kIdleTimeout_s * 1000 / 2 + 200);
  }
  EXPECT_EQ(countClosed(flood), count);
  for (int fd : flood) ::close(fd);
  EXPECT_EQ(handled, 11) << "no trickled request reached the site";
  // The address is welcome again.
  EXPECT_EQ(httpRequest(url(port, "/frame.jpg")).status, 200);
}

}  // namespace
