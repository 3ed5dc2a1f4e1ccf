#include "web/WebCertificate.h"

#include "camera/runtime/RuntimeText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSaveFile>
#include <ctime>
#include <sys/stat.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <memory>

namespace qv {

namespace {

constexpr qint64 kMaxFileSize = 1024 * 1024;
constexpr int kMaxAlternativeNames = 64;
constexpr std::time_t kValidity_s = std::time_t(10) * 365 * 24 * 3600;

struct CrtDeleter {
  void operator()(gnutls_x509_crt_int* c) const { gnutls_x509_crt_deinit(c); }
};
struct KeyDeleter {
  void operator()(gnutls_x509_privkey_int* k) const { gnutls_x509_privkey_deinit(k); }
};
struct CredDeleter {
  void operator()(gnutls_certificate_credentials_st* c) const {
    gnutls_certificate_free_credentials(c);
  }
};
using Crt = std::unique_ptr<gnutls_x509_crt_int, CrtDeleter>;
using Key = std::unique_ptr<gnutls_x509_privkey_int, KeyDeleter>;

gnutls_datum_t datum(const QByteArray& bytes) {
  return {reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData())),
          unsigned(bytes.size())};
}

QByteArray takeDatum(gnutls_datum_t& d) {
  QByteArray out(reinterpret_cast<const char*>(d.data), int(d.size));
  gnutls_free(d.data);
  d.data = nullptr;
  return out;
}

bool fail(QString* error, const QString& what, int code) {
  if (error) *error = what + QStringLiteral(": ") + QString::fromUtf8(gnutls_strerror(code));
  return false;
}

QString fingerprintOf(gnutls_x509_crt_t crt) {
  unsigned char digest[64];
  std::size_t size = sizeof(digest);
  if (gnutls_x509_crt_get_fingerprint(crt, GNUTLS_DIG_SHA256, digest, &size) < 0) return {};
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex(':').toUpper());
}

std::optional<QByteArray> readBounded(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot read %1").arg(path);
    return std::nullopt;
  }
  const QByteArray bytes = f.read(kMaxFileSize + 1);
  if (bytes.size() > kMaxFileSize) {
    if (error) *error = QStringLiteral("%1 is too large").arg(path);
    return std::nullopt;
  }
  return bytes;
}

// Written whole or not at all, never readable by others, not even for a moment.
bool writePrivate(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
  if (f.write(bytes) != bytes.size()) return false;
  return f.commit() && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

std::optional<WebCertificate> checkCertificate(const QByteArray& certificatePem,
                                               const QByteArray& keyPem, QString* error) {
  gnutls_certificate_credentials_t raw = nullptr;
  if (gnutls_certificate_allocate_credentials(&raw) < 0) return std::nullopt;
  std::unique_ptr<gnutls_certificate_credentials_st, CredDeleter> cred(raw);
  const gnutls_datum_t c = datum(certificatePem), k = datum(keyPem);
  // Fails when either does not parse or the key is not the certificate's.
  const int rc = gnutls_certificate_set_x509_key_mem2(cred.get(), &c, &k, GNUTLS_X509_FMT_PEM,
                                                      nullptr, 0);
  if (rc < 0) {
    fail(error, QStringLiteral("The certificate or its key cannot be used"), rc);
    return std::nullopt;
  }
  gnutls_x509_crt_t crtRaw = nullptr;
  gnutls_x509_crt_init(&crtRaw);
  Crt crt(crtRaw);
  if (gnutls_x509_crt_import(crt.get(), &c, GNUTLS_X509_FMT_PEM) < 0) return std::nullopt;
  return WebCertificate{certificatePem, keyPem, fingerprintOf(crt.get())};
}

std::optional<WebCertificate> makeSelfSignedCertificate(const QStringList& names,
                                                        const QStringList& addresses,
                                                        QString* error) {
  gnutls_x509_privkey_t keyRaw = nullptr;
  gnutls_x509_privkey_init(&keyRaw);
  Key key(keyRaw);
  int rc = gnutls_x509_privkey_generate(
      key.get(), GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
  if (rc < 0) return fail(error, QStringLiteral("Cannot make a key"), rc), std::nullopt;

  gnutls_x509_crt_t crtRaw = nullptr;
  gnutls_x509_crt_init(&crtRaw);
  Crt crt(crtRaw);
  unsigned char serial[16];
  gnutls_rnd(GNUTLS_RND_NONCE, serial, sizeof(serial));
  serial[0] &= 0x7f;  // a positive number
  serial[0] |= 0x01;
  const std::time_t now = std::time(nullptr);
  const QByteArray commonName = (names.isEmpty() ? QStringLiteral("localhost") : names.first()).toUtf8();
  gnutls_x509_crt_set_version(crt.get(), 3);
  gnutls_x509_crt_set_serial(crt.get(), serial, sizeof(serial));
  gnutls_x509_crt_set_activation_time(crt.get(), now - 24 * 3600);  // clocks differ a little
  gnutls_x509_crt_set_expiration_time(crt.get(), now + kValidity_s);
  gnutls_x509_crt_set_dn_by_oid(crt.get(), GNUTLS_OID_X520_COMMON_NAME, 0, commonName.constData(),
                                unsigned(commonName.size()));
  gnutls_x509_crt_set_key(crt.get(), key.get());
  gnutls_x509_crt_set_basic_constraints(crt.get(), 0, -1);
  gnutls_x509_crt_set_key_usage(crt.get(), GNUTLS_KEY_DIGITAL_SIGNATURE);
  gnutls_x509_crt_set_key_purpose_oid(crt.get(), GNUTLS_KP_TLS_WWW_SERVER, 0);
  int added = 0;
  for (const QString& name : names) {
    const QByteArray n = name.toUtf8();
    if (n.isEmpty() || ++added > kMaxAlternativeNames) continue;
    gnutls_x509_crt_set_subject_alt_name(crt.get(), GNUTLS_SAN_DNSNAME, n.constData(),
                                         unsigned(n.size()), GNUTLS_FSAN_APPEND);
  }
  for (const QString& text : addresses) {
    QHostAddress a(text);
    a.setScopeId(QString());
    QByteArray raw;
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    if (ok && a.protocol() == QAbstractSocket::IPv4Protocol) {
      raw.resize(4);
      raw[0] = char(v4 >> 24);
      raw[1] = char(v4 >> 16);
      raw[2] = char(v4 >> 8);
      raw[3] = char(v4);
    } else if (a.protocol() == QAbstractSocket::IPv6Protocol) {
      const Q_IPV6ADDR v6 = a.toIPv6Address();
      raw = QByteArray(reinterpret_cast<const char*>(v6.c), 16);
    }
    if (raw.isEmpty() || ++added > kMaxAlternativeNames) continue;
    gnutls_x509_crt_set_subject_alt_name(crt.get(), GNUTLS_SAN_IPADDRESS, raw.constData(),
                                         unsigned(raw.size()), GNUTLS_FSAN_APPEND);
  }
  unsigned char keyId[64];
  std::size_t keyIdSize = sizeof(keyId);
  if (gnutls_x509_crt_get_key_id(crt.get(), 0, keyId, &keyIdSize) >= 0)
    gnutls_x509_crt_set_subject_key_id(crt.get(), keyId, keyIdSize);
  rc = gnutls_x509_crt_sign2(crt.get(), crt.get(), key.get(), GNUTLS_DIG_SHA256, 0);
  if (rc < 0) return fail(error, QStringLiteral("Cannot sign the certificate"), rc), std::nullopt;

  gnutls_datum_t out{};
  if ((rc = gnutls_x509_crt_export2(crt.get(), GNUTLS_X509_FMT_PEM, &out)) < 0)
    return fail(error, QStringLiteral("Cannot write the certificate"), rc), std::nullopt;
  WebCertificate made;
  made.certificatePem = takeDatum(out);
  if ((rc = gnutls_x509_privkey_export2_pkcs8(key.get(), GNUTLS_X509_FMT_PEM, nullptr,
                                              GNUTLS_PKCS_PLAIN, &out)) < 0)
    return fail(error, QStringLiteral("Cannot write the key"), rc), std::nullopt;
  made.keyPem = takeDatum(out);
  made.fingerprint = fingerprintOf(crt.get());
  return made;
}

std::optional<WebCertificate> loadCertificateFiles(const QString& certificateFile,
                                                   const QString& keyFile, QString* error) {
  const std::optional<QByteArray> c = readBounded(certificateFile, error);
  if (!c) return std::nullopt;
  // A private key other accounts on this machine can read is no longer private.
  struct stat st {};
  if (::stat(QFile::encodeName(keyFile).constData(), &st) == 0 &&
      (st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    if (error)
      *error = trFilled(QStringLiteral("The key file %s can be read by other users. Allow only its "
                                       "owner to read it (chmod 600 %s)."),
                        {keyFile, keyFile});
    return std::nullopt;
  }
  const std::optional<QByteArray> k = readBounded(keyFile, error);
  if (!k) return std::nullopt;
  return checkCertificate(*c, *k, error);
}

std::optional<WebCertificate> selfSignedCertificateIn(const QString& folder,
                                                      const QStringList& names,
                                                      const QStringList& addresses, bool* made,
                                                      QString* error) {
  if (made) *made = false;
  const QString certPath = QDir(folder).filePath(QString::fromLatin1(kSelfSignedCertificateFile));
  const QString keyPath = QDir(folder).filePath(QString::fromLatin1(kSelfSignedKeyFile));
  if (QFileInfo::exists(certPath) && QFileInfo::exists(keyPath)) {
    QString ignored;
    if (auto kept = loadCertificateFiles(certPath, keyPath, &ignored)) return kept;
    // Damaged: replaced below.
  }
  std::optional<WebCertificate> fresh = makeSelfSignedCertificate(names, addresses, error);
  if (!fresh) return std::nullopt;
  if (!QDir().mkpath(folder) || !writePrivate(keyPath, fresh->keyPem) ||
      !writePrivate(certPath, fresh->certificatePem)) {
    if (error) *error = QStringLiteral("Cannot write %1").arg(keyPath);
    return std::nullopt;
  }
  if (made) *made = true;
  return fresh;
}

QStringList localCertificateNames() {
  QStringList names;
  const QString host = QHostInfo::localHostName();
  if (!host.isEmpty()) names.append(host);
  if (!names.contains(QStringLiteral("localhost"))) names.append(QStringLiteral("localhost"));
  return names;
}

QStringList localCertificateAddresses() {
  QStringList out;
  for (QHostAddress a : QNetworkInterface::allAddresses()) {
    a.setScopeId(QString());
    const QString text = a.toString();
    if (!out.contains(text)) out.append(text);
  }
  for (const char* loopback : {"127.0.0.1", "::1"})
    if (!out.contains(QString::fromLatin1(loopback))) out.append(QString::fromLatin1(loopback));
  return out;
}

}  // namespace qv
