#include "web/GuiAnswer.h"

#include "core/startup/Translation.h"

namespace qv {

namespace {
constexpr int kRetryAfter_s = 2;

WebReply serviceUnavailable(const QString& english) {
  WebReply r;
  r.status = 503;
  r.contentType = "text/plain; charset=utf-8";
  r.body = tr(english).toUtf8();
  return r;
}
}  // namespace

WebReply closingReply() { return serviceUnavailable(QStringLiteral("The program is closing.")); }

WebReply busyReply() {
  WebReply r = serviceUnavailable(QStringLiteral("The program is busy. Please try again in a moment."));
  r.retryAfter_s = kRetryAfter_s;
  return r;
}

WebReply answerOnGuiThread(GuiHandOff& handOff, std::function<WebReply()> work,
                           std::chrono::milliseconds timeout) {
  bool busy = false;
  std::optional<WebReply> reply = handOff.call(std::move(work), timeout, &busy);
  if (reply) return std::move(*reply);
  return busy ? busyReply() : closingReply();
}

void answerOnGuiThread(GuiHandOff& handOff, std::function<WebReply()> work,
                       std::chrono::milliseconds timeout, std::function<void(WebReply)> respond) {
  handOff.post(std::move(work), timeout,
               [respond = std::move(respond)](std::optional<WebReply> reply, bool busy) {
                 if (reply) respond(std::move(*reply));
                 else respond(busy ? busyReply() : closingReply());
               });
}

}  // namespace qv
