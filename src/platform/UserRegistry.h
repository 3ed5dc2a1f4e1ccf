#pragma once
// The few per-user values kept outside the data files (start language, last user's role, main
// window bounds), in the INI file $XDG_CONFIG_HOME/Tandrel/<application title>.conf.
#include <QString>

namespace qv {

struct WindowPosition {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
};

class UserRegistry {
public:
  explicit UserRegistry(const QString& applicationTitle);

  static QString filePathFor(const QString& applicationTitle);
  const QString& filePath() const { return m_path; }

  // Creates the folder and an empty file when missing. False when the store can neither be
  // created nor read: start-up must not go on then.
  bool open();

  // "Language"; a null string when the value is absent.
  QString language() const;
  // "ia": the last user was the administrator; true when absent.
  bool isAdministrator() const;
  bool writeIsAdministrator(bool administrator);

  // "mpeg4_quantiser": the recordings' MPEG-4 quantiser; `fallback` when absent or not a
  // number in `min`..`max`.
  int videoQuality(int fallback, int min, int max) const;
  bool writeVideoQuality(int quantiser);

  // Fills the fields that are present and valid; returns whether formpos_left was.
  bool readWindowPosition(WindowPosition& position) const;
  bool writeWindowPosition(const WindowPosition& position);

private:
  QString m_path;
};

}  // namespace qv
