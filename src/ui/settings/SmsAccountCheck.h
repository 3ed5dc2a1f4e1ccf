#pragma once
// "Test Connection" on the SMS page: reaches the TextMagic account and reads its inbound list
// without removing anything (fetching the commands would take them away from the poll).
#include <QString>

namespace qv {

// Blocks on the network: call it on a worker thread.
bool checkTextMagicAccount(const QString& user, const QString& apiKey, QString* diagnostic);

}  // namespace qv
