#pragma once
// Composing an IP camera's stream address from the pieces a camera stores (prefix, host, port,
// path template, credentials), and the settings the video engine gets with it. The address is
// never stored; it is composed again whenever a stream is opened or previewed.
#include <QString>
#include <QStringList>

namespace qv {

struct IPCamAddressParts {
  QString prefix;        // ipcam_prefix, e.g. "rtsp://"
  QString host;          // ipcam_IP, as typed
  QString port;          // ipcam_Port, text as typed
  QString pathTemplate;  // ipcam_StreamURL, may hold [CHANNEL] [WIDTH] [HEIGHT] [USERNAME] [PASSWORD]
  QString userName;      // ipcam_Username
  QString password;      // ipcam_Password
};

// When the streaming option suffix is added. The dialog's previews and test look at the start
// of the composed address; a saved camera's connection looks at its stored prefix.
enum class IPCamSuffixRule { Dialog, Connection };

// How the password enters the address: as typed (only the characters that would break the
// address percent-encoded) for the engine, or masked for anything a
// person sees (previews, tooltips, log lines).
enum class IPCamPasswordForm { Encoded, Masked };

// The options that ask the engine for no buffering, low delay and no video synchronisation.
QString ipCamOptionSuffix();
// What a masked password reads as; fixed, so that it tells nothing about the password's length.
QString ipCamMaskedPassword();

// The stream address, or an empty string when the prefix or the host is empty.
QString GetFinalIPCamURL(const IPCamAddressParts& parts, IPCamSuffixRule rule,
                         IPCamPasswordForm form = IPCamPasswordForm::Encoded);

// What the camera hands to its video engine to open an IP camera stream.
struct IPCamConnection {
  QString url;            // the composed address with its option suffix
  QString displayUrl;     // the same with the password masked, for messages
  QString forcedCodec;    // "HTTP_TVG" for addresses beginning with "http://", else empty
  bool openAsync = true;
  int connectTimeoutMs = 15000;
  int receiveTimeoutMs = 30000;
  bool hasCredentials = false;  // authentication ticked and a user name given
  QString userName;             // as typed: the engine answers the camera's challenge with them
  QString password;
};

IPCamConnection ipCamConnection(const IPCamAddressParts& parts, bool authentication,
                                IPCamSuffixRule rule = IPCamSuffixRule::Connection);

// The forced player codec for an address the engine holds.
QString ipCamForcedCodec(const QString& url);

// "view your camera from your browser.": the host of the current mode behind "http://".
QString ipCamBrowserAddress(const QString& host);

// The protocols of the direct entry mode, in list order ("http" first, the default).
QStringList ipCamDirectProtocols();
// The prefix a protocol item gives: the item followed by "://".
QString ipCamPrefixForProtocol(const QString& protocol);
// The list position whose item equals the prefix less its last three characters; -1 when none.
int ipCamProtocolIndexForPrefix(const QString& prefix);

}  // namespace qv
