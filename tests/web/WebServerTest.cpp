// The HTTP side in process on 127.0.0.1: replies reach the wire with their headers, work is
// handed to the GUI thread, a closing program answers waiting requests instead of hanging, and
// slow or oversized requests cannot hold a thread.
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
#include <httplib.h>

namespace {

using namespace std::chrono_literals;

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
    httplib::Client c("127.0.0.1", port);
    Seen s{};
    auto a = c.Get("/challenge");
    s.status[0] = a ? a->status : -1;
    if (a) s.realm = a->get_header_value("WWW-Authenticate");
    auto b = c.Get("/go");
    s.status[1] = b ? b->status : -1;
    if (b) s.location = b->get_header_value("Location");
    auto d = c.Get("/camera?id=%31&x", {{"Authorization", "Basic abc"}});
    s.status[2] = d ? d->status : -1;
    if (d) {
      s.body = d->body;
      s.type = d->get_header_value("Content-Type");
    }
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
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    auto r = c.Get("/frame.jpg");
    return r ? r->status : -1;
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
    httplib::Client c("127.0.0.1", port);
    Answer a;
    if (auto r = c.Get("/frame.jpg")) {
      a.status = r->status;
      a.retryAfter = r->get_header_value("Retry-After");
      a.body = r->body;
    }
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

  // A client that starts a request and stalls is answered with an error after the read
  // time-out, and the connection ends once the keep-alive wait is over.
  QTcpSocket slow;
  slow.connectToHost(QStringLiteral("127.0.0.1"), port);
  ASSERT_TRUE(slow.waitForConnected(3000));
  slow.write("GET /frame.jpg HTTP/1.1\r\nHost: x\r\n");
  slow.flush();
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(slow.waitForReadyRead((qv::WebHttpServer::kReadTimeout_s + 3) * 1000));
  EXPECT_TRUE(slow.readAll().startsWith("HTTP/1.1 400"));
  EXPECT_GE(t.elapsed(), (qv::WebHttpServer::kReadTimeout_s - 1) * 1000);
  const bool closed = slow.state() == QAbstractSocket::UnconnectedState ||
                      slow.waitForDisconnected((qv::WebHttpServer::kKeepAliveTimeout_s + 3) * 1000);
  EXPECT_TRUE(closed);
  EXPECT_EQ(handled, 0);

  httplib::Client c("127.0.0.1", port);
  // A huge header, a huge target, a body beyond the limit: refused, never handled.
  auto bigHeader = c.Get("/x", {{"X-Fill", std::string(64 * 1024, 'a')}});
  EXPECT_TRUE(!bigHeader || bigHeader->status >= 400);
  auto bigTarget = c.Get(("/x?" + std::string(64 * 1024, 'b')).c_str());
  EXPECT_TRUE(!bigTarget || bigTarget->status >= 400);
  // The site serves GET only, so any POST is refused; what tells the size limit apart is its
  // own status, 413, while a body just under the limit gets the route's 404.
  auto bigBody = c.Post("/x", std::string(1024 * 1024, 'c'), "text/plain");
  ASSERT_TRUE(bigBody);
  EXPECT_EQ(bigBody->status, 413);
  auto underLimit = c.Post("/x", std::string(qv::WebHttpServer::kMaxPayload - 1, 'c'), "text/plain");
  ASSERT_TRUE(underLimit);
  EXPECT_EQ(underLimit->status, 404);
  EXPECT_EQ(handled, 0);
  auto fine = c.Get("/x");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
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

}  // namespace
