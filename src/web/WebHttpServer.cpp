#include "web/WebHttpServer.h"

#include <httplib.h>

namespace qv {

WebRequest toWebRequest(const std::string& path, const std::string& target,
                        const std::string* authorization) {
  WebRequest r;
  r.path = path;
  const std::size_t q = target.find('?');
  if (q != std::string::npos) r.query = target.substr(q + 1);
  if (authorization) r.authorization = *authorization;
  return r;
}

WebHttpServer::WebHttpServer(Handler handler) : m_handler(std::move(handler)) {}

WebHttpServer::~WebHttpServer() { stop(); }

bool WebHttpServer::start(const QString& host, int port) {
  stop();
  m_error.clear();
  auto server = std::make_unique<httplib::Server>();
  // The library owns and deletes the queue it is given.
  server->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  // The library's default adds SO_REUSEPORT, which would let a second server (this program
  // started twice, or another one) share the port silently; a busy port must be an error.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server->set_read_timeout(kReadTimeout_s, 0);
  server->set_write_timeout(kWriteTimeout_s, 0);
  server->set_keep_alive_timeout(kKeepAliveTimeout_s);
  server->set_keep_alive_max_count(kKeepAliveMaxCount);
  server->set_payload_max_length(kMaxPayload);
  server->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string text = "Internal error";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          text = e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(text, "text/plain; charset=utf-8");
      });
  server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    const auto auth = req.headers.find("Authorization");
    const WebReply reply = m_handler(
        toWebRequest(req.path, req.target, auth != req.headers.end() ? &auth->second : nullptr));
    res.status = reply.status;
    if (!reply.realm.isEmpty())
      res.set_header("WWW-Authenticate", "Basic realm=\"" + reply.realm.toStdString() + "\"");
    if (!reply.location.isEmpty()) res.set_header("Location", reply.location.toStdString());
    if (reply.retryAfter_s > 0) res.set_header("Retry-After", std::to_string(reply.retryAfter_s));
    if (!reply.contentType.isEmpty())
      res.set_content(reply.body.constData(), std::size_t(reply.body.size()),
                      reply.contentType.constData());
    if (reply.status >= 500) res.set_header("Connection", "close");
  });
  const std::string h = host.toStdString();
  const int bound = port == 0 ? server->bind_to_any_port(h) : (server->bind_to_port(h, port) ? port : -1);
  if (bound <= 0) {
    m_error = QStringLiteral("Could not bind socket. Address and port are already in use.");
    return false;
  }
  m_port = bound;
  m_server = std::move(server);
  m_thread = std::thread([s = m_server.get()] { s->listen_after_bind(); });
  // stop() only reaches a server that is already listening.
  for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void WebHttpServer::stop() {
  if (!m_server) return;
  m_server->stop();
  if (m_thread.joinable()) m_thread.join();
  m_server.reset();
  m_port = 0;
}

}  // namespace qv
