#pragma once
// The queries of the page's links: /camera's ("id=<index>") and the command links'
// ("camera=<index>&token=<token>").
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The first three characters are dropped (the "id=") and the rest must be a whole decimal
// number in int range: an optional sign, digits, nothing else.
std::optional<int> parseCameraQuery(const std::string& query);

// A command link's camera and token. Unknown names are skipped; a name given twice, a camera
// that is not a whole number in int range, or a token longer than kMaxTokenLength leaves the
// field empty, so the command does not act.
struct CommandQuery {
  std::optional<int> camera;
  std::string token;
};
CommandQuery parseCommandQuery(std::string_view query);
inline constexpr std::size_t kMaxTokenLength = 64;

}  // namespace qv
