#include "web/WebHttpServer.h"

#include "web/WebState.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace qv {

// Guarded by its own mutex, so an answer from the GUI thread never waits for the server's lock.
struct WebHttpServer::Job {
  std::mutex mutex;
  MHD_Connection* connection = nullptr;
  std::string target;  // as sent
  std::size_t uploaded = 0;
  bool headersSeen = false;  // the first call carries the headers only
  bool started = false;    // the handler has it
  bool answered = false;   // `reply` is final
  bool queued = false;     // handed to the library: never a second time
  bool suspended = false;  // the connection waits for `reply`
  bool detached = false;   // the connection is gone: an answer is dropped
  WebReply reply;
};

namespace {

const char* const kTextType = "text/plain; charset=utf-8";

// The peer's address as text; empty when the library does not tell it.
std::string clientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* a = info->client_addr;
  if (a->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof(text));
  else if (a->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof(text));
  return text;
}

// A refusal by the server itself, without a body (as the site has always sent them).
WebReply bareReply(int status) {
  WebReply r;
  r.status = status;
  return r;
}

WebReply plainReply(int status, const char* text) {
  WebReply r;
  r.status = status;
  r.contentType = kTextType;
  r.body = text;
  return r;
}

MHD_Result queueReply(MHD_Connection* connection, const WebReply& reply) {
  MHD_Response* response = MHD_create_response_from_buffer(
      std::size_t(reply.body.size()), const_cast<char*>(reply.body.constData()),
      MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  if (!reply.contentType.isEmpty())
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.constData());
  if (!reply.realm.isEmpty())
    MHD_add_response_header(response, MHD_HTTP_HEADER_WWW_AUTHENTICATE,
                            ("Basic realm=\"" + reply.realm + "\"").constData());
  if (!reply.location.isEmpty())
    MHD_add_response_header(response, MHD_HTTP_HEADER_LOCATION, reply.location.constData());
  if (!reply.setCookie.isEmpty())
    MHD_add_response_header(response, MHD_HTTP_HEADER_SET_COOKIE, reply.setCookie.constData());
  if (reply.retryAfter_s > 0)
    MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER,
                            std::to_string(reply.retryAfter_s).c_str());
  // A failed request does not keep its connection.
  if (reply.status >= 500) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, unsigned(reply.status), response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

struct WebHttpServer::Callbacks {
  // Under the job's lock.
  static MHD_Result queue(MHD_Connection* connection, Job& job) {
    if (job.queued) return MHD_YES;
    job.queued = true;
    return queueReply(connection, job.reply);
  }

  // Once per request, with the target as sent: the job lives until the request completes.
  static void* onUri(void* cls, const char* uri, MHD_Connection* connection) {
    auto* server = static_cast<WebHttpServer*>(cls);
    auto job = std::make_shared<Job>();
    job->connection = connection;
    job->target = uri ? uri : "";
    std::lock_guard lock(server->m_mutex);
    if (server->m_stopping) {
      job->answered = true;
      job->reply = server->m_closingReply;
    }
    server->m_jobs.insert(job);
    return new std::shared_ptr<Job>(std::move(job));
  }

  static void onCompleted(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
    auto* holder = static_cast<std::shared_ptr<Job>*>(*context);
    if (!holder) return;
    *context = nullptr;
    auto* server = static_cast<WebHttpServer*>(cls);
    {
      std::lock_guard jobLock((*holder)->mutex);
      (*holder)->detached = true;
    }
    {
      std::lock_guard lock(server->m_mutex);
      server->m_jobs.erase(*holder);
    }
    server->m_jobsChanged.notify_all();
    delete holder;
  }

  static MHD_Result onAccess(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char*, const char* uploadData,
                             std::size_t* uploadDataSize, void** context) {
    (void)uploadData;
    auto* server = static_cast<WebHttpServer*>(cls);
    auto* holder = static_cast<std::shared_ptr<Job>*>(*context);
    if (!holder) return MHD_NO;  // every request has one from onUri
    const std::shared_ptr<Job>& job = *holder;
    if (!job->headersSeen) {
      job->headersSeen = true;
      // A body announced too large is refused before it is read.
      const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                       MHD_HTTP_HEADER_CONTENT_LENGTH);
      if (length && std::strtoull(length, nullptr, 10) > kMaxPayload) {
        std::lock_guard jobLock(job->mutex);
        job->started = job->answered = true;
        job->reply = bareReply(413);
        return queue(connection, *job);
      }
      return MHD_YES;
    }

    // A body is counted and dropped: the site reads none, and a large one is refused early.
    if (*uploadDataSize != 0) {
      job->uploaded += *uploadDataSize;
      *uploadDataSize = 0;
      if (job->uploaded <= kMaxPayload) return MHD_YES;
      std::lock_guard jobLock(job->mutex);
      if (job->answered) return MHD_YES;  // refused already; the rest is dropped
      job->started = job->answered = true;
      job->reply = bareReply(413);
      return queue(connection, *job);
    }

    std::unique_lock jobLock(job->mutex);
    if (job->answered) return queue(connection, *job);
    if (job->started) return MHD_YES;  // resumed without an answer cannot happen; wait on
    job->started = true;
    const bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    const bool get = head || std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
    if (!get) {
      job->answered = true;
      job->reply = bareReply(404);
      return queue(connection, *job);
    }
    const char* authorization =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
    const std::string auth = authorization ? authorization : "";
    WebRequest request = toWebRequest(url ? url : "", job->target,
                                      authorization ? &auth : nullptr);
    request.head = head;
    request.tls = server->m_tls;
    request.clientAddress = clientAddress(connection);
    if (const char* cookie = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND,
                                                         WebState::kCookieName))
      request.sessionCookie = cookie;
    jobLock.unlock();
    server->m_handler(request, [job](WebReply reply) {
      std::lock_guard lock(job->mutex);
      if (job->answered || job->detached) return;
      job->reply = std::move(reply);
      job->answered = true;
      if (job->suspended) {
        job->suspended = false;
        MHD_resume_connection(job->connection);
      }
    });
    jobLock.lock();
    if (job->answered) return queue(connection, *job);
    // Until the answer comes the connection holds no thread.
    job->suspended = true;
    MHD_suspend_connection(connection);
    return MHD_YES;
  }
};

WebRequest toWebRequest(const std::string& path, const std::string& target,
                        const std::string* authorization) {
  WebRequest r;
  r.path = path;
  const std::size_t q = target.find('?');
  if (q != std::string::npos) r.query = target.substr(q + 1);
  if (authorization) r.authorization = *authorization;
  return r;
}

WebHttpServer::WebHttpServer(AsyncHandler handler)
    : m_handler(std::move(handler)),
      m_closingReply(plainReply(503, "Service Unavailable")) {}

WebHttpServer::WebHttpServer(Handler handler)
    : WebHttpServer(AsyncHandler([h = std::move(handler)](const WebRequest& r, Respond respond) {
        respond(h(r));
      })) {}

WebHttpServer::~WebHttpServer() { stop(); }

int WebHttpServer::waitingRequests() const {
  std::lock_guard lock(m_mutex);
  int n = 0;
  for (const auto& job : m_jobs) {
    std::lock_guard jobLock(job->mutex);
    if (job->started && !job->answered) ++n;
  }
  return n;
}

bool WebHttpServer::start(const QString& host, int port, const Tls* tls) {
  stop();
  m_error.clear();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  if (port < 0 || port > 65535 ||
      inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1) {
    m_error = QStringLiteral("Could not bind socket. Address and port are already in use.");
    return false;
  }
  {
    std::lock_guard lock(m_mutex);
    m_stopping = false;
  }
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  m_tls = tls != nullptr;
  if (tls) {
    flags |= MHD_USE_TLS;
    // The library wants terminated strings that outlive the daemon's start.
    m_tlsCertificate = tls->certificatePem + '\0';
    m_tlsKey = tls->keyPem + '\0';
  }
  // The library's default on Linux: SO_REUSEADDR without SO_REUSEPORT. A second live server on
  // the same port still fails, while connections left in TIME_WAIT by the previous run (a
  // restart right after a page was served) do not keep the port. Passing
  // MHD_OPTION_LISTENING_ADDRESS_REUSE with 0 would switch SO_REUSEADDR off as well.
  MHD_OptionItem options[] = {
      {MHD_OPTION_SOCK_ADDR, 0, &address},
      {MHD_OPTION_THREAD_POOL_SIZE, kThreads, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerAddress, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeout_s, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(kConnectionMemory), nullptr},
      {MHD_OPTION_URI_LOG_CALLBACK, intptr_t(&Callbacks::onUri), this},
      {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&Callbacks::onCompleted), this},
      {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0,
       tls ? m_tlsCertificate.data() : nullptr},
      {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, tls ? m_tlsKey.data() : nullptr},
      {tls ? MHD_OPTION_HTTPS_PRIORITIES : MHD_OPTION_END, 0,
       tls ? const_cast<char*>(kTlsPriorities) : nullptr},
      {MHD_OPTION_END, 0, nullptr},
  };
  m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Callbacks::onAccess, this,
                              MHD_OPTION_ARRAY, options, MHD_OPTION_END);
  if (!m_daemon) {
    m_error = QStringLiteral("Could not bind socket. Address and port are already in use.");
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
  m_port = info ? info->port : port;
  return true;
}

void WebHttpServer::stop() {
  if (!m_daemon) return;
  const MHD_socket listener = MHD_quiesce_daemon(m_daemon);
  {
    // Requests still waiting are answered now; a suspended connection must not outlive the
    // daemon.
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    for (const auto& job : m_jobs) {
      std::lock_guard jobLock(job->mutex);
      if (job->answered || job->detached) continue;
      job->reply = m_closingReply;
      job->answered = true;
      if (job->suspended) {
        job->suspended = false;
        MHD_resume_connection(job->connection);
      }
    }
  }
  {
    // Answers under way reach their clients before the connections are closed.
    std::unique_lock lock(m_mutex);
    // (A connection still sending its headers is not waited for: it is cut.)
    m_jobsChanged.wait_for(lock, std::chrono::milliseconds(kDrain_ms), [&] {
      for (const auto& job : m_jobs) {
        std::lock_guard jobLock(job->mutex);
        if (job->started) return false;
      }
      return true;
    });
  }
  MHD_stop_daemon(m_daemon);
  if (listener != MHD_INVALID_SOCKET) ::close(listener);
  m_daemon = nullptr;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& job : m_jobs) {
      std::lock_guard jobLock(job->mutex);
      job->detached = true;
    }
    m_jobs.clear();
  }
  m_port = 0;
}

}  // namespace qv
