#pragma once
// Takes the system's "open" for the given URL schemes while it lives and records each URL,
// so a test sees what the window would have handed to the desktop.
#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace qvtest {

class UrlRecorder : public QObject {
  Q_OBJECT
public:
  explicit UrlRecorder(QStringList schemes) : m_schemes(std::move(schemes)) {
    for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~UrlRecorder() override {
    for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> opened;

public slots:
  void open(const QUrl& url) { opened << url; }

private:
  QStringList m_schemes;
};

}  // namespace qvtest
