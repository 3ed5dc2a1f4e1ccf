#pragma once
// The program-wide branding values: application title, publisher and its addresses. Start-up
// fills in the defaults and lets cnd.ini beside the program replace them.
#include <QByteArray>
#include <QString>

namespace qv {

struct Branding {
  QString applicationTitle;
  QString publisherName;
  QString homePageUrl;       // scheme and host only
  QString fullPublisherUrl;  // AppPubURL as written; empty without a branding file
  QString supportEmail;
  QString updateUrl;  // empty: no update check
  bool fromBrandingFile = false;
  // The plain-text what-is-my-IP service of the web routing.
  QString externalAddressServiceUrl = QStringLiteral("https://api.ipify.org");

  // The service addresses below can each be pointed elsewhere from the environment
  // (QV_WHATISMYIP_URL, QV_INTERNET_CHECK_URL, QV_HELP_URL), so that tests keep them on the
  // loopback and a site without the publisher's server can use its own.
  QString whatIsMyIpUrl() const;
  // The Internet check: the publisher's site followed by "/go/licenses/test.htm".
  QString internetCheckUrl() const;

  QString manualUrl() const;
  // A help page: the manual address (or QV_HELP_URL) followed by the page's key, e.g.
  // "?webaccess.html".
  QString helpPageUrl(const QString& pageKey) const;
  // What the Home Page command opens: the full publisher address of a branding file when it
  // gave one, otherwise the home page.
  QString homePageCommandUrl() const;
};

// The built-in title "Quorvex" and the addresses derived from its publisher name.
Branding defaultBranding();
QString defaultHomePageUrl(const QString& publisherName);
QString defaultSupportEmail(const QString& publisherName);
// The update address the build was given (-DQUORVEX_UPDATE_URL=...); empty by default.
QString builtInUpdateUrl();

// Scheme and host of an address: the text before the first "/" after "://" (or before the first
// "/" at all without "://").
QString homePageFromUrl(const QString& url);

// Applies the content of a cnd.ini file (read in the Latin-1 code page) on top of `branding`.
void applyBrandingIni(Branding& branding, const QByteArray& content);
// Reads and applies the file; false (and `branding` untouched) when it cannot be read.
bool applyBrandingFile(Branding& branding, const QString& path);

// The values for the whole run, set by start-up before other threads run.
const Branding& branding();
void setBranding(const Branding& values);

}  // namespace qv
