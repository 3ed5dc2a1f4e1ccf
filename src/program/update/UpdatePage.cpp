/*
 * Turns the publisher's raw update page into an UpdatePage and derives what the download needs
 * from it. parseUpdatePage reads each field through field(), keeps the page only when versionParts
 * accepts its version, and keeps the SHA-256 only when it is well formed. compareVersions uses the
 * same versionParts check. downloadFileName chains lastPathComponent and cleanBaseName, falling
 * back from mxClientSideName to the download path and then to "update".
 */
#include "program/update/UpdatePage.h"

#include <QRegularExpression>
#include <QUrl>

namespace qv {

namespace {

constexpr qsizetype kMaxFieldChars = 2048;
constexpr int kMaxVersionParts = 8;
constexpr int kMaxPartDigits = 9;
constexpr qsizetype kMaxFileNameChars = 100;

// The tag form is tried first. Because [^<]* stops at the next '<', a value with markup inside
// makes the tag fail, and the line form is tried instead. One pair of surrounding quotes is
// dropped, so `mxVersion = "4.8"` gives 4.8.
QString field(const QString& page, const char* name) {
  const QString key = QRegularExpression::escape(QString::fromLatin1(name));
  const QRegularExpression tag(QStringLiteral("<%1>([^<]*)</%1>").arg(key),
                               QRegularExpression::CaseInsensitiveOption);
  QRegularExpressionMatch m = tag.match(page);
  if (!m.hasMatch()) {
    // MultilineOption lets ^ and $ match each line, and \r? lets CRLF pages match.
    const QRegularExpression line(QStringLiteral("^[ \\t]*%1[ \\t]*=([^\\r\\n]*)\\r?$").arg(key),
                                  QRegularExpression::CaseInsensitiveOption |
                                      QRegularExpression::MultilineOption);
    m = line.match(page);
  }
  if (!m.hasMatch()) return {};
  QString value = m.captured(1).trimmed();
  if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
    value = value.mid(1, value.size() - 2).trimmed();
  return value.left(kMaxFieldChars);
}

QString lastPathComponent(QString path) {
  path.replace(u'\\', u'/');
  // With no separator, lastIndexOf gives -1, so the whole string is kept; "a\b\x.deb" gives
  // "x.deb".
  return path.mid(path.lastIndexOf(u'/') + 1);
}

QString cleanBaseName(const QString& name) {
  QString out;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                       (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'_' || u == u'+';
    if (plain) out += c;
  }
  while (out.startsWith(u'.') || out.startsWith(u'-')) out.remove(0, 1);
  return out;
}

}  // namespace

std::optional<QList<int>> versionParts(const QString& version) {
  const QStringList parts = version.split(u'.');
  if (parts.isEmpty() || parts.size() > kMaxVersionParts) return std::nullopt;
  QList<int> numbers;
  for (const QString& part : parts) {
    // An empty version splits into one empty part and is rejected here. The 9-digit cap keeps
    // toInt within int range.
    if (part.isEmpty() || part.size() > kMaxPartDigits) return std::nullopt;
    for (const QChar c : part)
      if (c < u'0' || c > u'9') return std::nullopt;
    numbers << part.toInt();
  }
  return numbers;
}

std::optional<int> compareVersions(const QString& a, const QString& b) {
  const auto pa = versionParts(a);
  const auto pb = versionParts(b);
  if (!pa || !pb) return std::nullopt;
  // The shorter list counts as zeros. "4.7" against "4.7.0" gives 0, and "4.10" against "4.7"
  // gives 1 because 10 > 7.
  const qsizetype n = qMax(pa->size(), pb->size());
  for (qsizetype i = 0; i < n; ++i) {
    const int x = i < pa->size() ? pa->at(i) : 0;
    const int y = i < pb->size() ? pb->at(i) : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::optional<UpdatePage> parseUpdatePage(const QByteArray& content) {
  if (content.size() > kMaxUpdatePageBytes) return std::nullopt;
  const QString page = QString::fromUtf8(content);
  UpdatePage result;
  result.version = field(page, kFieldVersion);
  // A missing version field gives an empty string, which versionParts rejects, so the whole page
  // is refused.
  if (!versionParts(result.version)) return std::nullopt;
  result.download = field(page, kFieldDownload);
  result.product = field(page, kFieldProduct);
  result.clientSideName = field(page, kFieldClientSideName);
  // Lower-casing first means upper-case hex is also accepted; anything else leaves sha256 empty.
  const QString sha = field(page, kFieldSha256).toLower();
  static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
  if (hex64.match(sha).hasMatch()) result.sha256 = sha;
  return result;
}

std::optional<QString> downloadAddress(const UpdatePage& page) {
  const QUrl url(page.download, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return std::nullopt;
  return url.toString(QUrl::FullyEncoded);
}

QString downloadFileName(const UpdatePage& page) {
  QString name = cleanBaseName(lastPathComponent(page.clientSideName));
  if (name.isEmpty()) name = cleanBaseName(lastPathComponent(QUrl(page.download).path()));
  if (name.isEmpty()) name = QStringLiteral("update");
  // The only thing the program offers to do with the file is hand it to the package
  // installer, so it is always named as a package.
  if (!name.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive)) {
    // left(96) plus ".deb" keeps the name at 100 characters at most. For example, "dir/My
    // App!.exe" becomes "MyApp.exe.deb".
    name = name.left(kMaxFileNameChars - 4) + QStringLiteral(".deb");
  } else if (name.size() > kMaxFileNameChars) {
    name = name.left(kMaxFileNameChars - 4) + QStringLiteral(".deb");
  }
  return name;
}

}  // namespace qv
