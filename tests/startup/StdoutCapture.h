#pragma once
// Catches what the process writes to its standard output (file descriptor 1) while it lives.
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>

namespace qvtest {

class StdoutCapture {
public:
  StdoutCapture() {
    if (!m_file.open()) return;
    std::fflush(stdout);
    m_saved = ::dup(STDOUT_FILENO);
    if (m_saved >= 0) ::dup2(m_file.handle(), STDOUT_FILENO);
  }
  ~StdoutCapture() { finish(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  bool active() const { return m_saved >= 0; }

  // Restores standard output and returns everything written since construction.
  QByteArray finish() {
    if (m_saved >= 0) {
      std::fflush(stdout);
      ::dup2(m_saved, STDOUT_FILENO);
      ::close(m_saved);
      m_saved = -1;
      QFile read(m_file.fileName());
      if (read.open(QIODevice::ReadOnly)) m_captured = read.readAll();
    }
    return m_captured;
  }

private:
  QTemporaryFile m_file;
  int m_saved = -1;
  QByteArray m_captured;
};

}  // namespace qvtest
