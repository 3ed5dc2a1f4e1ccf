#pragma once
// Certificates for the HTTPS tests: a test CA and a server certificate it issued for 127.0.0.1
// and localhost (made with certtool from gnutls-bin), and checks on certificate files.
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace qvtest {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The SHA-256 of the certificate's DER, computed apart from the code under test.
inline QString derFingerprint(const QByteArray& pem) {
  const int from = pem.indexOf("-----BEGIN CERTIFICATE-----");
  const int to = pem.indexOf("-----END CERTIFICATE-----");
  if (from < 0 || to < 0) return {};
  const QByteArray b64 = pem.mid(from + 27, to - from - 27).simplified().replace(' ', "");
  return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromBase64(b64),
                                                      QCryptographicHash::Sha256)
                                 .toHex(':')
                                 .toUpper());
}

inline mode_t fileMode(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// A test CA and a server certificate it issued for 127.0.0.1 and localhost, made with
// certtool (gnutls-bin).
class TestCa {
public:
  bool make(QString& error) {
    if (!dir.isValid()) return false;
    if (!writeFile(path("ca.tmpl"), "cn = \"Quorvex Test CA\"\nca\ncert_signing_key\nexpiration_days = 2\n") ||
        !writeFile(path("server.tmpl"),
                   "cn = \"localhost\"\ndns_name = \"localhost\"\nip_address = \"127.0.0.1\"\n"
                   "tls_www_server\nsigning_key\nexpiration_days = 2\n"))
      return false;
    return run({"--generate-privkey", "--key-type=ecdsa", "--outfile", path("ca.key")}, error) &&
           run({"--generate-self-signed", "--load-privkey", path("ca.key"), "--template",
                path("ca.tmpl"), "--outfile", path("ca.pem")}, error) &&
           run({"--generate-privkey", "--key-type=ecdsa", "--outfile", path("server.key")}, error) &&
           run({"--generate-certificate", "--load-privkey", path("server.key"),
                "--load-ca-certificate", path("ca.pem"), "--load-ca-privkey", path("ca.key"),
                "--template", path("server.tmpl"), "--outfile", path("server.pem")},
               error);
  }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private:
  bool run(const QStringList& args, QString& error) {
    const QString certtool = QStandardPaths::findExecutable(QStringLiteral("certtool"));
    if (certtool.isEmpty()) {
      error = QStringLiteral("certtool is missing (gnutls-bin)");
      return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(certtool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
      error = QString::fromUtf8(p.readAll());
      return false;
    }
    return true;
  }
  QTemporaryDir dir;
};

}  // namespace qvtest
