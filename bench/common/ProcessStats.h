#pragma once
// What the bench programs read about their own process: CPU seconds and /proc/self/status fields.
#include <QFile>
#include <sys/resource.h>

namespace qvbench {

// User + system CPU seconds of `who` (RUSAGE_SELF or RUSAGE_THREAD).
inline double cpuSeconds(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A "kB" field of /proc/self/status ("VmRSS:", "VmHWM:") in MB; 0 when absent.
inline double statusMb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

}  // namespace qvbench
