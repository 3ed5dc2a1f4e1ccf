#pragma once
// The one alarm sound of the whole program, shared by every camera: started by a camera's motion
// handler when the program-wide minimum time has passed and nothing is playing, and played again
// each time it ends until the stop time (StopCurrentSoundAlarm_Time) has passed.
#include <QObject>
#include <QString>
#include <memory>

#include "core/Clock.h"
#include "core/MainWindowState.h"

namespace qv {

class AlarmSoundPlayer;

// The player underneath; the real one is AlarmSoundPlayer, tests use a fake.
class AlarmSoundOutput : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  virtual bool open(const QString& path) = 0;  // and starts playing it
  virtual void setVolume(int volume0to65535) = 0;
  virtual void replay() = 0;
  virtual void stop() = 0;
  virtual bool isPlaying() const = 0;
signals:
  void pausedAtEnd();
};

std::unique_ptr<AlarmSoundOutput> makeAlarmSoundOutput();

// What a camera's alarm did with the sound.
struct AlarmSoundStart {
  enum class Outcome {
    NotDue,      // too early, already playing, or no player
    Playing,     // the sound file was found and plays
    Missing,     // no sound file of that number in the program's folders
    Unplayable,  // the file is there but the player could not open it
  };
  Outcome outcome = Outcome::NotDue;
  QString file;     // the path played or refused; the bare file name when missing
  QString folders;  // where a missing file was looked for, for the log
};

class SharedAlarmSound : public QObject {
  Q_OBJECT
public:
  SharedAlarmSound(std::unique_ptr<AlarmSoundOutput> output, const Clock& clock,
                   MainWindowState& state, QString programFolder);
  ~SharedAlarmSound() override;

  // The sound alarm of one camera's motion (the caller logs the outcome). The sound files are
  // looked for in the program folder, then in ../share/quorvex beside it (installed layout).
  AlarmSoundStart raise(int soundIndex, int volume0to10, int delayBetween_min, int duration_sec);
  bool isPlaying() const { return m_output && m_output->isPlaying(); }
  // Shutdown: stops and closes the player; later alarms stay silent.
  void close();
  AlarmSoundOutput* output() { return m_output.get(); }

private:
  void onPausedAtEnd();

  std::unique_ptr<AlarmSoundOutput> m_output;
  const Clock& m_clock;
  MainWindowState& m_state;
  QString m_programFolder;
};

// alarm_Volume 0..10 as the player's 0..65535, rounded to the nearest integer.
int alarmPlayerVolume(int volume0to10);

}  // namespace qv
