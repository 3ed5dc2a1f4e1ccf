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
};

// An arrow command whose move has started: the connection thread waits, then asks the GUI
// thread to stop it and render the page.
struct PtzMove {
  int camera = -1;
  QString axis;
};

struct WebReply {
  int status = 200;
  QByteArray contentType;
  QByteArray body;
  QByteArray location;  // a redirect's target
  QByteArray realm;     // set: a 401 challenge for this realm
  int retryAfter_s = 0; // above 0: a "Retry-After" header, for a refusal that passes soon
  std::optional<PtzMove> move;
};

}  // namespace qv
