#pragma once
// What travels between a connection thread and the GUI thread: the parts of a request the site
// reads, and the reply it builds. Plain values, so they can cross threads by copy.
#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace qv {

struct WebRequest {
  std::string path;   // decoded, without the query
  std::string query;  // as sent, after '?'
  std::optional<std::string> authorization;
  bool head = false;          // HEAD: answered like GET, but never acts
  std::string clientAddress;  // the peer's address as text ("192.0.2.7")
  std::string sessionCookie;  // the session cookie's value, empty when none came
  bool tls = false;           // came over HTTPS
};

// An arrow command whose move has started: the connection thread waits, then asks the GUI
// thread to stop it and render the page.
struct PtzMove {
  int camera = -1;
  QString axis;
  std::string session;  // the session whose page comes back after the move
};

struct WebReply {
  int status = 200;
  QByteArray contentType;
  QByteArray body;
  QByteArray location;  // a redirect's target
  QByteArray realm;     // set: a 401 challenge for this realm
  int retryAfter_s = 0; // above 0: a "Retry-After" header, for a refusal that passes soon
  QByteArray setCookie; // set: a "Set-Cookie" header with this value
  std::optional<PtzMove> move;
};

}  // namespace qv
