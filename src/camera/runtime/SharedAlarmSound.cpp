#include "camera/runtime/SharedAlarmSound.h"

#include "engine/sound/AlarmSoundPlayer.h"
#include "platform/AppPaths.h"

#include <cmath>

namespace qv {

namespace {
class RealAlarmOutput final : public AlarmSoundOutput {
public:
  RealAlarmOutput() {
    connect(&m_player, &AlarmSoundPlayer::pausedAtEnd, this, &AlarmSoundOutput::pausedAtEnd);
  }
  bool open(const QString& path) override {
    if (!m_player.open(path)) return false;
    m_player.play();
    return true;
  }
  void setVolume(int v) override { m_player.setVolume(v); }
  void replay() override { m_player.play(); }
  void stop() override { m_player.stop(); }
  bool isPlaying() const override { return m_player.isPlaying(); }

private:
  AlarmSoundPlayer m_player;
};
}  // namespace

std::unique_ptr<AlarmSoundOutput> makeAlarmSoundOutput() {
  return std::make_unique<RealAlarmOutput>();
}

int alarmPlayerVolume(int volume0to10) {
  const int v = qBound(0, volume0to10, 10);
  return int(std::lround(v * 65535.0 / 10.0));
}

SharedAlarmSound::SharedAlarmSound(std::unique_ptr<AlarmSoundOutput> output, const Clock& clock,
                                   MainWindowState& state, QString programFolder)
    : m_output(std::move(output)), m_clock(clock), m_state(state),
      m_programFolder(std::move(programFolder)) {
  if (m_output)
    connect(m_output.get(), &AlarmSoundOutput::pausedAtEnd, this, &SharedAlarmSound::onPausedAtEnd);
}

SharedAlarmSound::~SharedAlarmSound() = default;

AlarmSoundStart SharedAlarmSound::raise(int soundIndex, int volume0to10, int delayBetween_min,
                                       int duration_sec) {
  AlarmSoundStart result;
  const TDateTime now = m_clock.now();
  if (!m_output || !(now > m_state.MinTimeOfNextSoundAlarm) || m_output->isPlaying()) return result;
  // Only the five shipped sounds; any other index from a file would name another file.
  const int index = qBound(0, soundIndex, 4);
  const QString name = QString::number(index) + QStringLiteral(".wav");
  // The intervals run also when the sound cannot play, so that a missing file is reported once
  // per alarm and not for every moving frame.
  m_state.MinTimeOfNextSoundAlarm = now.addMinutes(qMax(0, delayBetween_min));
  m_state.StopCurrentSoundAlarm_Time = now.addSecs(qMax(0, duration_sec));
  const QStringList folders = dataFileFolders(m_programFolder);
  const QString file = findDataFile(name, folders);
  if (file.isEmpty()) {
    result.outcome = AlarmSoundStart::Outcome::Missing;
    result.file = name;
    result.folders = folders.join(QStringLiteral(", "));
    return result;
  }
  result.file = file;
  m_output->setVolume(alarmPlayerVolume(volume0to10));
  result.outcome = m_output->open(file) ? AlarmSoundStart::Outcome::Playing
                                        : AlarmSoundStart::Outcome::Unplayable;
  return result;
}

void SharedAlarmSound::onPausedAtEnd() {
  if (m_output && m_clock.now() < m_state.StopCurrentSoundAlarm_Time) m_output->replay();
}

void SharedAlarmSound::close() {
  if (!m_output) return;
  m_output->stop();
  m_output.reset();
}

}  // namespace qv
