#pragma once
// Catches what the process writes to its standard output (file descriptor 1), or to another
// descriptor such as standard error, while it lives.
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>

namespace qvtest {

class StdoutCapture {
public:
  explicit StdoutCapture(int fd = STDOUT_FILENO) : m_fd(fd) {
    if (!m_file.open()) return;
    flush();
    m_saved = ::dup(m_fd);
    if (m_saved >= 0) ::dup2(m_file.handle(), m_fd);
  }
  ~StdoutCapture() { finish(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  bool active() const { return m_saved >= 0; }

  // Restores the descriptor and returns everything written to it since construction.
  QByteArray finish() {
    if (m_saved >= 0) {
      flush();
      ::dup2(m_saved, m_fd);
      ::close(m_saved);
      m_saved = -1;
      QFile read(m_file.fileName());
      if (read.open(QIODevice::ReadOnly)) m_captured = read.readAll();
    }
    return m_captured;
  }

private:
  void flush() {
    std::fflush(stdout);
    std::fflush(stderr);
  }

  int m_fd;
  QTemporaryFile m_file;
  int m_saved = -1;
  QByteArray m_captured;
};

}  // namespace qvtest
