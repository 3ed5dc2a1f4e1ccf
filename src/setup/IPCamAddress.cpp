#include "setup/IPCamAddress.h"

namespace qv {

namespace {

// Credentials go into the address as typed, except for the characters that would end or
// split the part they stand in ("@", ":", "/", "?", "#", and "&" inside a query), start an
// escape ("%"), are not allowed in an address at all (space, control characters) or start the
// engine's options (">"). Many cameras compare the text literally, so nothing else is encoded.
bool breaksAddress(char16_t c, bool inQuery) {
  switch (c) {
    case u'@': case u':': case u'/': case u'?': case u'#': case u'%': case u' ': case u'>':
      return true;
    case u'&':
      return inQuery;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

QString addressComponent(const QString& value, bool inQuery) {
  QString out;
  out.reserve(value.size());
  for (const QChar ch : value) {
    if (!breaksAddress(ch.unicode(), inQuery)) {
      out += ch;
      continue;
    }
    // All of these are ASCII: one byte each.
    out += QLatin1Char('%');
    out += QString::number(ch.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
  }
  return out;
}

// "[USERNAME]" and "[PASSWORD]" in one pass over the address: text inside an inserted value
// (a user name reading "[PASSWORD]") is never taken for a placeholder.
QString insertCredentials(const QString& address, const IPCamAddressParts& parts,
                          IPCamPasswordForm form) {
  static const QLatin1String user("[USERNAME]"), password("[PASSWORD]");
  QString out;
  bool inQuery = false;
  for (qsizetype i = 0; i < address.size();) {
    const QStringView rest = QStringView(address).mid(i);
    if (rest.startsWith(user)) {
      out += addressComponent(parts.userName, inQuery);
      i += user.size();
    } else if (rest.startsWith(password)) {
      if (form == IPCamPasswordForm::Masked)
        out += parts.password.isEmpty() ? QString() : ipCamMaskedPassword();
      else
        out += addressComponent(parts.password, inQuery);
      i += password.size();
    } else {
      if (address[i] == QLatin1Char('?')) inQuery = true;
      out += address[i++];
    }
  }
  return out;
}

bool wantsOptionSuffix(const QString& address, const QString& prefix, IPCamSuffixRule rule) {
  if (address.isEmpty()) return false;  // nothing to open: options alone would be a bogus address
  if (rule == IPCamSuffixRule::Dialog)
    return address.startsWith(QLatin1String("rtsp")) || address.startsWith(QLatin1String("onvif"));
  return prefix == QLatin1String("rtsp://") || prefix == QLatin1String("onvif://");
}

}  // namespace

QString ipCamOptionSuffix() { return QStringLiteral(">buffer=0>lowdelay=1>vidsync=0"); }

QString ipCamMaskedPassword() { return QStringLiteral("*****"); }

QString GetFinalIPCamURL(const IPCamAddressParts& parts, IPCamSuffixRule rule,
                         IPCamPasswordForm form) {
  QString body = parts.host;
  if (!parts.port.trimmed().isEmpty()) body += QLatin1Char(':') + parts.port;
  if (!parts.pathTemplate.trimmed().isEmpty()) body += QLatin1Char('/') + parts.pathTemplate;
  // One left-to-right pass: a template starting with "/" gives one slash after the port, and a
  // run of three slashes becomes two.
  body.replace(QLatin1String("//"), QLatin1String("/"));
  if (parts.prefix.isEmpty() || parts.host.isEmpty()) return QString();
  QString address = parts.prefix + body;

  address.replace(QLatin1String("[CHANNEL]"), QLatin1String("0"));
  address.replace(QLatin1String("[WIDTH]"), QLatin1String("0"));
  address.replace(QLatin1String("[HEIGHT]"), QLatin1String("0"));
  address = insertCredentials(address, parts, form);

  if (wantsOptionSuffix(address, parts.prefix, rule)) address += ipCamOptionSuffix();
  return address;
}

QString ipCamForcedCodec(const QString& url) {
  return url.startsWith(QLatin1String("http://")) ? QStringLiteral("HTTP_TVG") : QString();
}

IPCamConnection ipCamConnection(const IPCamAddressParts& parts, bool authentication,
                                IPCamSuffixRule rule) {
  IPCamConnection c;
  c.url = GetFinalIPCamURL(parts, rule, IPCamPasswordForm::Encoded);
  c.displayUrl = GetFinalIPCamURL(parts, rule, IPCamPasswordForm::Masked);
  c.forcedCodec = ipCamForcedCodec(c.url);
  c.hasCredentials = authentication && !parts.userName.isEmpty();
  if (c.hasCredentials) {
    c.userName = parts.userName;
    c.password = parts.password;
  }
  return c;
}

QString ipCamBrowserAddress(const QString& host) { return QStringLiteral("http://") + host; }

QStringList ipCamDirectProtocols() {
  return {QStringLiteral("http"), QStringLiteral("rtsp"), QStringLiteral("onvif")};
}

QString ipCamPrefixForProtocol(const QString& protocol) {
  return protocol + QStringLiteral("://");
}

int ipCamProtocolIndexForPrefix(const QString& prefix) {
  if (prefix.size() < 3) return -1;
  return int(ipCamDirectProtocols().indexOf(prefix.chopped(3)));
}

}  // namespace qv
