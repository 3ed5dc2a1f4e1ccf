#include "ui/eventlog/LogTimeFormat.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LogTimeFormat, TimeZoneFieldsAreDropped) {
  const std::pair<const char*, const char*> cases[] = {
      {"HH:mm:ss t", "HH:mm:ss"},
      {"h:mm:ss AP tttt", "h:mm:ss AP"},
      {"HH:mm:ss", "HH:mm:ss"},
      {"HH 'h' mm 'at' ss t", "HH 'h' mm 'at' ss"},  // quoted letters are kept
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(withoutTimeZone(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

}  // namespace
}  // namespace qv
