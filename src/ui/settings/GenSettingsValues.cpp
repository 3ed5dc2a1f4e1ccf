/*
 * Widget-free helpers for the settings dialog. One parses a typed whole number against a range and
 * gives a translated error; the other picks the first unused standard user name.
 */
#include "ui/settings/GenSettingsValues.h"

#include <QSet>

#include "camera/runtime/RuntimeText.h"
#include "core/startup/Translation.h"

namespace qv {

ParsedNumber parseWholeNumber(const QString& text, int min, int max) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok)
    return {std::nullopt, trFilled(QStringLiteral("'%s' is not a valid integer value"), {text})};
  if (value < min || value > max)
    return {std::nullopt, trFilled(QStringLiteral("%s is not within the range %s to %s."),
                                   {text.trimmed(), QString::number(min), QString::number(max)})};
  return {value, {}};
}

QString freeStandardUserName(const QVector<TUser>& users) {
  QSet<QString> taken;
  for (const TUser& u : users) taken.insert(u.Username);
  // Names are tried in order, so with user1 and user3 taken the result is user2.
  for (int n = 1; n <= 10000; ++n) {
    const QString name = QStringLiteral("user") + QString::number(n);
    if (!taken.contains(name)) return name;
  }
  return {};
}

}  // namespace qv
