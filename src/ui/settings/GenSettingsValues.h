#pragma once
// The parts of the dialog's OK step that need no widgets.
#include <QString>
#include <QVector>
#include <optional>

#include "core/ModelTypes.h"

namespace qv {

constexpr int kMinVideoSplit_min = 1;
constexpr int kMaxVideoSplit_min = 10000;
constexpr int kMinMinimumDelay_min = 1;
constexpr int kMaxMinimumDelay_min = 10000;
constexpr int kMaxStandardAccounts = 1000000;

// A typed whole number within `min`..`max`; otherwise the message to show.
struct ParsedNumber {
  std::optional<int> value;
  QString error;
};
ParsedNumber parseWholeNumber(const QString& text, int min, int max);

// The first of "user1" .. "user10000" that no account has (compared exactly); empty when all
// are taken.
QString freeStandardUserName(const QVector<TUser>& users);

}  // namespace qv
