#include "core/startup/Branding.h"

#include <QFile>

#include "core/startup/TextLines.h"

namespace qv {

namespace {
// cnd.ini holds five short lines; a larger file is not one.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
constexpr qsizetype kMaxLines = 100000;

const QString kDefaultTitle = QStringLiteral("Quorvex");

// "Quorvex Software" -> "quorvex-software": a host-name label from the publisher name.
QString hostLabel(const QString& publisherName) {
  QString label;
  for (const QChar c : publisherName.toLower()) {
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
      label += c;
    else if (!label.isEmpty() && !label.endsWith(u'-'))
      label += u'-';
  }
  while (label.endsWith(u'-')) label.chop(1);
  return label.isEmpty() ? QStringLiteral("quorvex") : label.left(63);
}

// The value of a `key="value"` line whose closing quote was already dropped.
bool valueFor(const QString& line, QLatin1String key, QString& value) {
  if (!line.startsWith(key) || !QStringView(line).sliced(key.size()).startsWith(u"=\""))
    return false;
  value = line.sliced(key.size() + 2);
  return true;
}
}  // namespace

QString Branding::manualUrl() const {
  return homePageUrl + QStringLiteral("/go") + QStringLiteral("/manual/");
}

namespace {
QString fromEnvironment(const char* name, const QString& fallback) {
  const QString value = qEnvironmentVariable(name).trimmed();
  return value.isEmpty() ? fallback : value;
}
}  // namespace

QString Branding::helpPageUrl(const QString& pageKey) const {
  return fromEnvironment("QV_HELP_URL", manualUrl()) + pageKey;
}

QString Branding::whatIsMyIpUrl() const {
  return fromEnvironment("QV_WHATISMYIP_URL", externalAddressServiceUrl);
}

QString Branding::internetCheckUrl() const {
  return fromEnvironment("QV_INTERNET_CHECK_URL",
                         homePageUrl + QStringLiteral("/go/licenses/test.htm"));
}

QString Branding::homePageCommandUrl() const {
  return fromBrandingFile && !fullPublisherUrl.isEmpty() ? fullPublisherUrl : homePageUrl;
}

QString defaultHomePageUrl(const QString& publisherName) {
  return QStringLiteral("https://www.") + hostLabel(publisherName) + QStringLiteral(".example");
}

QString defaultSupportEmail(const QString& publisherName) {
  return QStringLiteral("support@") + hostLabel(publisherName) + QStringLiteral(".example");
}

QString builtInUpdateUrl() {
#ifdef QUORVEX_UPDATE_URL
  return QStringLiteral(QUORVEX_UPDATE_URL).trimmed();
#else
  return {};
#endif
}

Branding defaultBranding() {
  Branding b;
  b.applicationTitle = kDefaultTitle;
  b.publisherName = kDefaultTitle + QStringLiteral(" Software");
  b.homePageUrl = defaultHomePageUrl(b.publisherName);
  b.supportEmail = defaultSupportEmail(b.publisherName);
  // No address of its own: a build checks for updates only where it was given one.
  b.updateUrl = builtInUpdateUrl();
  return b;
}

QString homePageFromUrl(const QString& url) {
  const qsizetype scheme = url.indexOf(QStringLiteral("://"));
  const qsizetype slash = url.indexOf(u'/', scheme < 0 ? 0 : scheme + 3);
  return slash < 0 ? url : url.left(slash);
}

void applyBrandingIni(Branding& branding, const QByteArray& content) {
  // A branding file without UpdateURL means no update check, and its publisher name replaces ours.
  branding.updateUrl.clear();
  branding.publisherName.clear();
  branding.fromBrandingFile = true;

  const QStringList lines =
      splitTextLines(QString::fromLatin1(content.left(kMaxFileBytes)), kMaxLines);
  for (QString line : lines) {
    line.chop(1);  // the closing quote
    QString value;
    if (valueFor(line, QLatin1String("AppName"), value)) {
      branding.applicationTitle = value;
    } else if (valueFor(line, QLatin1String("AppPub"), value)) {
      branding.publisherName = value;
    } else if (valueFor(line, QLatin1String("AppPubURL"), value)) {
      branding.fullPublisherUrl = value;
      branding.homePageUrl = homePageFromUrl(value);
    } else if (valueFor(line, QLatin1String("AppSupportEmail"), value)) {
      branding.supportEmail = value;
    } else if (valueFor(line, QLatin1String("UpdateURL"), value)) {
      branding.updateUrl = value;
    }
  }
}

bool applyBrandingFile(Branding& branding, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return false;
  const QByteArray content = file.read(kMaxFileBytes + 1);
  if (content.size() > kMaxFileBytes) return false;
  applyBrandingIni(branding, content);
  return true;
}

namespace {
Branding gBranding = defaultBranding();
}  // namespace

const Branding& branding() { return gBranding; }
void setBranding(const Branding& values) { gBranding = values; }

}  // namespace qv
