#pragma once
// The publisher's update page and what is taken from it. Everything on the page is outside
// input: the version must be plain numbers, the download must be https with its SHA-256, and
// the file name only ever becomes a clean base name inside our own folder.
#include <QByteArray>
#include <QString>
#include <optional>

namespace qv {

// Field names of the update page. Run parameters and the redirection field are read by nobody:
// the download is never executed and goes only where mxDownload says, over https.
inline constexpr const char* kFieldVersion = "mxVersion";
inline constexpr const char* kFieldDownload = "mxDownload";
inline constexpr const char* kFieldProduct = "mxProduct";
inline constexpr const char* kFieldClientSideName = "mxClientSideName";
inline constexpr const char* kFieldSha256 = "mxSha256";

// The page is small; anything longer is not an update page.
inline constexpr qsizetype kMaxUpdatePageBytes = 64 * 1024;

struct UpdatePage {
  QString version;         // digits and dots only
  QString download;        // as written; checked by downloadAddress()
  QString product;
  QString clientSideName;  // as written; cleaned by downloadFileName()
  QString sha256;          // 64 lower-case hex digits, or empty when missing or malformed
};

// Reads the page: each field either as <mxVersion>4.8</mxVersion> or as a line
// "mxVersion=4.8" (field names in any letter case). Nullopt when it is too long or has no
// well-formed version.
std::optional<UpdatePage> parseUpdatePage(const QByteArray& content);

// The numeric parts of a version such as "4.10"; nullopt unless it is 1 to 8 dot-separated
// numbers of up to 9 digits.
std::optional<QList<int>> versionParts(const QString& version);
// <0, 0, >0 as `a` is older than, equal to or newer than `b`, part by part as numbers
// ("4.10" is newer than "4.7", "4.7" equals "4.7.0"); nullopt when either is malformed.
std::optional<int> compareVersions(const QString& a, const QString& b);

// The download address when it is a well-formed https URL with a host; nullopt otherwise.
std::optional<QString> downloadAddress(const UpdatePage& page);

// The name the download is saved under: the last path component of mxClientSideName (else of
// the download address's path), reduced to letters, digits, '.', '-', '_' and '+', without
// leading dots, at most 100 characters, always ending in ".deb". Never a path.
QString downloadFileName(const UpdatePage& page);

}  // namespace qv
