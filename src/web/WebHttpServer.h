#pragma once
// The HTTP side of the site: GNU libmicrohttpd with its own epoll thread pool, bounded
// connections (in all and per address), an idle time-out and a per-connection memory limit.
// Every GET goes to one handler. A handler that must wait (for the GUI thread) answers later
// through its Respond; meanwhile the connection is suspended and holds no thread.
#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "web/WebMessages.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace qv {

class WebHttpServer {
public:
  // Answers the request; callable once, from any thread, also after the server stopped (the
  // answer is then dropped).
  using Respond = std::function<void(WebReply)>;
  using AsyncHandler = std::function<void(const WebRequest&, Respond)>;
  // Answers on a server thread: only for work that never waits long.
  using Handler = std::function<WebReply(const WebRequest&)>;

  struct Tls {
    QByteArray certificatePem;
    QByteArray keyPem;
  };

  explicit WebHttpServer(AsyncHandler handler);
  explicit WebHttpServer(Handler handler);
  ~WebHttpServer();  // stops
  WebHttpServer(const WebHttpServer&) = delete;
  WebHttpServer& operator=(const WebHttpServer&) = delete;

  // Binds `host`:`port` (port 0: any free port) and serves on threads of its own, over TLS
  // only when `tls` is given; false with the reason in errorText() when the port cannot be
  // bound or the certificate is refused. A running server is stopped first.
  bool start(const QString& host, int port, const Tls* tls = nullptr);
  // Stops accepting, answers requests still waiting for their handler with `closingReply`
  // (set by the owner; a plain 503 otherwise), lets answers in flight go out and joins every
  // thread.
  void stop();
  bool isRunning() const { return m_daemon != nullptr; }
  int port() const { return m_port; }
  bool isTls() const { return m_tls; }
  QString errorText() const { return m_error; }
  // What stop() answers to requests whose handler has not answered yet.
  void setClosingReply(WebReply reply) { m_closingReply = std::move(reply); }
  // Requests between arrival and their answer being handed to the library (test hook).
  int waitingRequests() const;

  static constexpr int kThreads = 4;
  static constexpr unsigned kMaxConnections = 512;
  // Above the few connections of a browser (and of a small office behind one address), far
  // below the total: one address cannot take every connection.
  static constexpr unsigned kMaxConnectionsPerAddress = 64;
  // A connection that sends or reads nothing for this long is closed; a request trickling in
  // slower than one byte per time-out is cut with it.
  static constexpr unsigned kIdleTimeout_s = 3;
  // A request's headers and target must fit in this (the reply body is not counted).
  static constexpr std::size_t kConnectionMemory = 16 * 1024;
  static constexpr std::size_t kMaxPayload = 8 * 1024;
  // TLS 1.2 and 1.3 with AEAD ciphers only (GnuTLS priority string): the library's default
  // would also take TLS 1.0/1.1 and CBC suites.
  static constexpr const char* kTlsPriorities =
      "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-CIPHER-ALL:+AES-256-GCM:+AES-128-GCM:"
      "+CHACHA20-POLY1305";
  // How long stop() lets answers already under way reach their clients.
  static constexpr int kDrain_ms = 2000;

  struct Job;  // one request from arrival to answer
  struct Callbacks;

private:
  friend struct Callbacks;

  AsyncHandler m_handler;
  MHD_Daemon* m_daemon = nullptr;
  int m_port = 0;
  bool m_tls = false;
  QString m_error;
  WebReply m_closingReply;
  QByteArray m_tlsCertificate, m_tlsKey;  // the library reads them while it runs
  mutable std::mutex m_mutex;
  std::condition_variable m_jobsChanged;
  std::set<std::shared_ptr<Job>> m_jobs;  // under m_mutex
  bool m_stopping = false;                // under m_mutex
};

// A request as the site sees it: the query is taken raw from the request target.
WebRequest toWebRequest(const std::string& path, const std::string& target,
                        const std::string* authorization);

}  // namespace qv
