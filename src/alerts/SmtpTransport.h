#pragma once
// Sends one rendered message over SMTP with libcurl: plain, STARTTLS on port 587 (required,
// never a silent fall-back to plain), or TLS from the first byte on any other port; optionally
// through a SOCKS 4 or SOCKS 5 proxy. The server's certificate and host name are verified.
#include "alerts/EmailSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {

struct SmtpResult {
  bool ok = false;
  QString reason;  // why it failed; never holds a password
};

struct SmtpTimeouts {
  long connectMs = 10000;
  long readSeconds = 10;  // each server reply, and a stalled upload
  // The whole send, so that a server trickling its replies cannot hold the shared mailer; long
  // enough for the attachments' size limit on a slow line.
  long totalMs = 120000;
};

// The URL and proxy address a send would use; empty with `error` set when a setting is unusable
// (port outside 1..65535, a host that is not a host name or address).
struct SmtpEndpoint {
  QByteArray url;
  bool requireStartTls = false;
  QByteArray proxy;   // "" = direct (also ignores proxy environment variables)
  QString error;
};
SmtpEndpoint smtpEndpoint(const EmailSettings& settings);

// The certificate bundle to trust: $SSL_CERT_FILE when set, else the system's default.
QByteArray trustedCertificateFile();

SmtpResult sendSmtp(const EmailSettings& settings, const QStringList& envelopeRecipients,
                    const QByteArray& message, const SmtpTimeouts& timeouts = {});

}  // namespace qv
