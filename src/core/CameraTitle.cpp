#include "core/CameraTitle.h"

#include "core/CameraList.h"

namespace qv {

namespace {

// Cuts to at most `length` UTF-16 units without splitting a surrogate pair, then drops the
// blanks the cut may have left at the end.
QString cutTitle(const QString& title, qsizetype length) {
  if (title.size() <= length) return title;
  qsizetype end = length;
  if (end > 0 && title.at(end - 1).isHighSurrogate()) --end;
  return title.left(end).trimmed();
}

}  // namespace

bool isForbiddenTitleCharacter(QChar c) {
  return c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f ||
         c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator;
}

bool hasForbiddenTitleCharacter(const QString& title) {
  for (const QChar c : title)
    if (isForbiddenTitleCharacter(c)) return true;
  return false;
}

QString cleanCameraTitle(const QString& raw, const QString& fallback) {
  // A title the dialog accepts stays exactly as it is, blanks around it included: the dialog
  // stores what was typed, and the camera's recordings carry it.
  if (!hasForbiddenTitleCharacter(raw) && raw.size() <= kMaxCameraTitleLength &&
      !raw.trimmed().isEmpty())
    return raw;
  QString title = raw.trimmed();
  for (QChar& c : title)
    if (isForbiddenTitleCharacter(c)) c = u'_';
  title = cutTitle(title, kMaxCameraTitleLength);
  return title.isEmpty() ? fallback : title;
}

QString uniqueCameraTitle(const QString& title, const CameraList& cameras) {
  if (!cameras.hasTitle(title)) return title;
  // The list is finite, so some number is free; count past it at most once per camera.
  for (int n = 2; n <= cameras.count() + 2; ++n) {
    const QString suffix = QStringLiteral(" (") + QString::number(n) + u')';
    const QString candidate = cutTitle(title, kMaxCameraTitleLength - suffix.size()) + suffix;
    if (!cameras.hasTitle(candidate)) return candidate;
  }
  return title;  // not reached
}

}  // namespace qv
