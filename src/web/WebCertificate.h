#pragma once
// The site's TLS certificate: the user's own files, or a self-signed one made once for this
// machine's names and addresses and kept beside the settings, readable by the user only.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

struct WebCertificate {
  QByteArray certificatePem;  // the server's certificate first, then any chain
  QByteArray keyPem;
  QString fingerprint;        // SHA-256 of the server's certificate, "AB:CD:..."
};

// Checks that the certificate and the key parse and belong together.
std::optional<WebCertificate> checkCertificate(const QByteArray& certificatePem,
                                               const QByteArray& keyPem, QString* error);

// A new self-signed server certificate (ECDSA P-256, SHA-256) for `names` and `addresses`
// (IPv4 or IPv6 text; others are skipped).
std::optional<WebCertificate> makeSelfSignedCertificate(const QStringList& names,
                                                        const QStringList& addresses,
                                                        QString* error);

// The user's certificate and key files.
std::optional<WebCertificate> loadCertificateFiles(const QString& certificateFile,
                                                   const QString& keyFile, QString* error);

// The self-signed certificate in `folder`: the one made earlier when it is still usable,
// otherwise a new one, written with permissions 0600. `made` tells which.
std::optional<WebCertificate> selfSignedCertificateIn(const QString& folder,
                                                      const QStringList& names,
                                                      const QStringList& addresses, bool* made,
                                                      QString* error);

inline constexpr const char* kSelfSignedCertificateFile = "webaccess-certificate.pem";
inline constexpr const char* kSelfSignedKeyFile = "webaccess-key.pem";

// This machine's host name with "localhost", and its addresses (loopback included).
QStringList localCertificateNames();
QStringList localCertificateAddresses();

}  // namespace qv
