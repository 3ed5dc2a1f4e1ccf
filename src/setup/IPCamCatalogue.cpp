#include "setup/IPCamCatalogue.h"

#include "platform/AppPaths.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace qv {

namespace {

// Markers end with the attribute's opening quote; letter case is significant.
constexpr QByteArrayView kOpenMarker = "<Manufacturer name=\"";
constexpr QByteArrayView kEntryMarker = "<url version=\"";
constexpr QByteArrayView kCloseMarker = "</Manufacturer>";
constexpr QByteArrayView kSourceMarker = "Source=\"";
constexpr QByteArrayView kPrefixMarker = "prefix=\"";
constexpr QByteArrayView kUrlMarker = "url=\"";

// The value after the first occurrence of `marker`, up to the next double quote, taken as it
// stands. No value when the marker is absent or its quote is never closed on the line.
std::optional<QByteArrayView> attributeValue(QByteArrayView line, QByteArrayView marker) {
  const qsizetype at = line.indexOf(marker);
  if (at < 0) return std::nullopt;
  const qsizetype start = at + marker.size();
  const qsizetype end = line.indexOf('"', start);
  if (end < 0) return std::nullopt;
  return line.sliced(start, end - start);
}

bool isValidUtf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString ignored = decoder(bytes);
  return !decoder.hasError();
}

class CatalogueBuilder {
public:
  CatalogueBuilder(QVector<TIPCam>& out, bool utf8) : m_out(out), m_utf8(utf8) {}

  void scanLine(QByteArrayView line) {
    open(line);
    entry(line);
    close(line);
  }

private:
  QString text(QByteArrayView bytes) const {
    return m_utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
  }

  void open(QByteArrayView line) {
    const auto name = attributeValue(line, kOpenMarker);
    if (!name) return;
    // An empty name opens nothing; nor does one that decodes to nothing (a lone byte order
    // mark, which the UTF-8 decoder drops).
    const QString brand = text(*name);
    if (brand.isEmpty()) return;
    if (m_out.size() >= IPCamCatalogue::kMaxManufacturers) {
      // Entries after a refused manufacturer must not join the one before it.
      m_current = -1;
      return;
    }
    TIPCam cam;
    cam.Brand = brand;
    m_out.append(cam);
    m_current = int(m_out.size()) - 1;
  }

  void entry(QByteArrayView line) {
    const auto version = attributeValue(line, kEntryMarker);
    if (!version || version->isEmpty()) return;
    if (m_current < 0) return;  // no manufacturer to own it
    // Source and prefix are required; a line without them describes no usable entry.
    const auto source = attributeValue(line, kSourceMarker);
    const auto prefix = attributeValue(line, kPrefixMarker);
    if (!source || !prefix) return;
    TIPCam& cam = m_out[m_current];
    if (cam.entryCount() >= IPCamCatalogue::kMaxEntriesPerManufacturer) return;
    if (m_entries >= IPCamCatalogue::kMaxEntries) return;
    // "<url version=" does not contain the url marker, so this finds only a real url attribute.
    const auto url = attributeValue(line, kUrlMarker);
    if (!url && line.contains(kUrlMarker)) return;  // a path cut short is no path
    cam.Models.append(ipCamModelLabel(text(*version), text(*source)));
    cam.Prefixes.append(text(*prefix));
    cam.URLs.append(url ? text(*url) : QStringLiteral("/"));
    ++m_entries;
  }

  void close(QByteArrayView line) {
    if (!line.contains(kCloseMarker)) return;
    if (m_current < 0) return;
    if (m_out[m_current].entryCount() > 0) return;  // a manufacturer with entries stays
    // The current manufacturer is always the last one appended.
    m_out.removeLast();
    m_current = int(m_out.size()) - 1;
  }

  QVector<TIPCam>& m_out;
  const bool m_utf8;
  int m_current = -1;
  int m_entries = 0;
};

}  // namespace

QString ipCamModelLabel(const QString& version, const QString& source) {
  return version + QStringLiteral(" (") + source + QLatin1Char(')');
}

void IPCamCatalogue::loadFromBytes(const QByteArray& content) {
  m_manufacturers.clear();
  QByteArrayView bytes(content);
  if (bytes.size() > kMaxFileBytes) {
    // Keep whole lines only, so that a cut never shortens a value.
    bytes = bytes.first(kMaxFileBytes);
    const qsizetype lastBreak = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
    bytes = bytes.first(lastBreak < 0 ? 0 : lastBreak);
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);

  // The file is 8-bit text; UTF-8 when it is valid as such, otherwise one character per byte.
  CatalogueBuilder builder(m_manufacturers, isValidUtf8(bytes));
  qsizetype start = 0;
  const qsizetype size = bytes.size();
  while (start < size) {
    qsizetype end = start;
    while (end < size && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    const qsizetype length = end - start;
    if (length > 0 && length <= kMaxLineBytes) builder.scanLine(bytes.sliced(start, length));
    start = end + 1;  // CR LF leaves an empty line between, which holds no marker
  }
}

void IPCamCatalogue::loadFromFile(const QString& path) {
  m_manufacturers.clear();
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  loadFromBytes(file.read(kMaxFileBytes + 1));
}

QString IPCamCatalogue::defaultFilePath() {
  return findDataFile(QStringLiteral("ipcamdata.xml"));
}

QStringList IPCamCatalogue::brands() const {
  QStringList result;
  result.reserve(m_manufacturers.size());
  for (const TIPCam& cam : m_manufacturers) result.append(cam.Brand);
  return result;
}

}  // namespace qv
