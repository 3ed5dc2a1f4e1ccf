#include "web/CameraQuery.h"

#include <charconv>

namespace qv {

std::optional<int> parseCameraQuery(const std::string& query) {
  if (query.size() <= 3) return std::nullopt;
  const char* first = query.data() + 3;
  const char* last = query.data() + query.size();
  if (*first == '+') {  // from_chars takes '-' only
    ++first;
    if (first == last || *first == '+' || *first == '-') return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value, 10);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

CommandQuery parseCommandQuery(std::string_view query) {
  CommandQuery out;
  int cameras = 0, tokens = 0;
  std::string_view camera, token;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = pair.substr(0, eq);
    if (name == "camera") {
      ++cameras;
      camera = pair.substr(eq + 1);
    } else if (name == "token") {
      ++tokens;
      token = pair.substr(eq + 1);
    }
  }
  if (cameras == 1) out.camera = parseCameraQuery("id=" + std::string(camera));
  if (tokens == 1 && token.size() <= kMaxTokenLength) out.token = std::string(token);
  return out;
}

}  // namespace qv
