/*
 * Checks a camera title typed by the user against the other cameras' titles and the naming rules,
 * and returns a verdict with a translated message. sameCameraTitle supplies the comparison that
 * the clash search uses.
 */
#include "ui/cameradialog/TitleCheck.h"

#include "core/CameraList.h"
#include "core/CameraTitle.h"
#include "core/startup/Translation.h"

namespace qv {

namespace {

// Only the 26 ASCII capitals are folded, by adding the fixed offset between 'A' and 'a'; every
// other character comes back unchanged.
QChar asciiLower(QChar c) {
  return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

}  // namespace

// Lengths must match before characters are compared. For example, "Gate" and "GATE" match, but
// "Tür" and "TÜR" do not, because Ü is not folded.
bool sameCameraTitle(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (asciiLower(a.at(i)) != asciiLower(b.at(i))) return false;
  return true;
}

// The checks run in a fixed order and the first refusal wins: clash, empty, forbidden character,
// length, then the comma warning.
TitleCheck checkCameraTitle(const QString& typed, const CameraList& cameras,
                            const TCamera* editing) {
  const QString title = typed.trimmed();
  for (const auto& camera : cameras) {
    // Compared by address, so only the very object being edited is skipped.
    if (camera.get() == editing) continue;
    if (sameCameraTitle(camera->CustomTitle, title))
      return {TitleCheck::Verdict::Refused, qv::tr(QStringLiteral("This title already exists."))};
  }
  if (title.isEmpty())
    return {TitleCheck::Verdict::Refused, qv::tr(QStringLiteral("Please enter a Name."))};
  // The character and length checks use the untrimmed text, while the clash, empty and comma
  // checks use the trimmed title.
  if (hasForbiddenTitleCharacter(typed))
    return {TitleCheck::Verdict::Refused,
            qv::tr(QStringLiteral("The name may not contain \"/\" or control characters, "
                                  "because file names are made from it."))};
  if (typed.size() > kMaxCameraTitleLength)
    return {TitleCheck::Verdict::Refused,
            qv::tr(QStringLiteral("The name is too long: at most 64 characters are allowed."))};
  if (title.contains(u','))
    return {TitleCheck::Verdict::AcceptedWithWarning,
            qv::tr(QStringLiteral("SMS commands cannot address a camera whose name contains a "
                                  "comma. The name is kept."))};
  return {};
}

}  // namespace qv
