#include "alerts/SmsCommandPoller.h"

#include "alerts/AlertText.h"
#include "alerts/GuiThreadCameraControl.h"
#include "alerts/NetworkAbort.h"
#include "alerts/SmsRelay.h"

#include <QCoreApplication>
#include <QThread>
#include <vector>

namespace qv {

namespace {
constexpr int kInboxLength = 500;
constexpr int kDiagnosticLength = 50;

const char16_t* utf16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }
}  // namespace

SmsCommandPoller::SmsCommandPoller(SmsCameraControl& cameras, std::function<SmsPollSettings()> settings,
                                   std::function<bool()> isClosing, SendEmailFn sendEmail,
                                   SmsGatewayCalls gateway, QObject* parent)
    : QObject(parent),
      m_cameras(cameras),
      m_settings(std::move(settings)),
      m_isClosing(std::move(isClosing)),
      m_sendEmail(std::move(sendEmail)),
      m_gateway(std::move(gateway)) {
  connect(&m_timer, &QTimer::timeout, this, [this] { onTimer(); });
}

SmsCommandPoller::~SmsCommandPoller() {
  m_timer.stop();
  waitForPoll();
}

void SmsCommandPoller::start(int intervalMs) {
  m_timer.setInterval(intervalMs);
  m_timer.start();
}

bool SmsCommandPoller::onTimer() {
  const SmsPollSettings settings = m_settings ? m_settings() : SmsPollSettings{};
  if (!settings.SMS_ControlEnabled || m_cameras.cameraCount() == 0) return false;
  if ((m_isClosing && m_isClosing()) || m_checking.load()) return false;
  m_checking.store(true);
  if (m_worker) m_worker->wait();  // the previous poll has cleared the flag and is ending
  m_abort.store(false);
  m_worker.reset(QThread::create([this, settings] { execute(settings); }));
  m_worker->start(QThread::LowPriority);
  return true;
}

void SmsCommandPoller::abortPoll() { m_abort.store(true); }

void SmsCommandPoller::waitForPoll() {
  if (!m_worker) return;
  while (!m_worker->wait(QDeadlineTimer(20)))
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SmsCommandPoller::execute(const SmsPollSettings& settings) {
  NetworkAbortScope abortable(&m_abort);
  // An exception (a gateway or camera call that throws) ends this poll with its remaining
  // commands and replies; escaping the thread it would end the program.
  try {
    poll(settings);
  } catch (...) {
  }
  m_checking.store(false);
}

void SmsCommandPoller::poll(const SmsPollSettings& settings) {
  GuiThreadCameraControl cameras(m_cameras, this);
  QVector<TSMS> replies;
  std::vector<char16_t> inbox(kInboxLength, u' ');
  const unsigned char fetched =
      m_gateway.getSms ? m_gateway.getSms(utf16(settings.SMS_Username), utf16(settings.SMS_APIKey),
                                          inbox.data(), kInboxLength)
                       : 0;
  if (fetched == 1) {
    inbox.back() = 0;  // whatever the callee wrote, the text ends inside the buffer
    const QString text = trimSmsBuffer(readNulTerminated(inbox.data()));
    for (const TSMS& sms : parseSmsBuffer(text, QDateTime::currentDateTime())) {
      if (auto reply = interpretSmsCommand(sms, settings.words, cameras, m_sendEmail)) replies.append(*reply);
    }
    // Replies go out after every message has been acted on, in the order they were made.
    for (const TSMS& reply : replies) {
      char16_t result[kDiagnosticLength] = {};
      const unsigned char ok =
          m_gateway.sendSms ? m_gateway.sendSms(utf16(settings.SMS_Username), utf16(settings.SMS_APIKey),
                                                utf16(reply.SenderPhoneNumber), utf16(reply.SMSText), result,
                                                kDiagnosticLength)
                            : 0;
      result[kDiagnosticLength - 1] = 0;
      if (ok != 1)
        cameras.logAt(LogLevel::Error, trFill(QStringLiteral("ERROR: Could not send sms to %s"), {reply.SenderPhoneNumber}) +
                    QStringLiteral(". ") + readNulTerminated(result));
    }
  }
}

}  // namespace qv
