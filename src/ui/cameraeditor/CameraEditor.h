#pragma once
// The camera dialog's tabbed editor: every per-camera setting except the video source and the
// title, with the live previews of the Detection, Privacy and Effects tabs.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "alerts/SmsGatewayCalls.h"
#include "alerts/SmtpTransport.h"

namespace qv {

class BackgroundSends;
class PreviewGroup;
struct PreviewSource;
class TCamera;
class AlarmSoundOutput;
class Prompt;
class MaskEditor;
struct TestEmailResult;
struct VideoProcessingSettings;

struct CameraEditorContext {
  PreviewGroup* previews = nullptr;              // shared with the wizard pages
  std::function<PreviewSource()> currentSource;  // the dialog's current connection fields
  QString programFolder;                         // alarm sounds 0.wav .. 4.wav
  QString helpAddress;                           // help pages: helpAddress + "?sirene.html" ...
  BackgroundSends* sends = nullptr;              // test e-mail and SMS; null disables them
  QString appTitle;
  std::function<void(const QString& url)> openUrl;  // default: QDesktopServices::openUrl

  // Message boxes; null: plain message boxes over the editor.
  Prompt* prompt = nullptr;
  // The alarm "Test" player; null: the editor makes its own on first use.
  AlarmSoundOutput* soundTest = nullptr;
  // The folder chooser ("Select output directory"); default: QFileDialog.
  std::function<QString(const QString& title, const QString& start)> chooseFolder;
  // "Open folder"; default: openUrl of the folder (the desktop's file browser opens it).
  std::function<void(const QString& folder)> openFolder;
  // Test sends; defaults: the real gateway and the usual mail time-outs.
  SmsGatewayCalls smsGateway = SmsGatewayCalls::real();
  SmtpTimeouts emailTimeouts;
};

// Page 5 of the camera dialog: the seven tabs, "OK", "Cancel" and "Video Source...".
class CameraEditor : public QWidget {
  Q_OBJECT
public:
  explicit CameraEditor(CameraEditorContext context, QWidget* parent = nullptr);
  ~CameraEditor() override;

  void clearControls(const QString& defaultOutputFolder);  // the new-camera values
  void cameraToControls(const TCamera& camera);            // every non-connection field
  // Writes every field of the editor into `camera`. When a field is invalid (e-mail or proxy
  // port not a whole number 1..65535) the message is shown, the offending tab is shown, and
  // NOTHING is written; returns false. A bad port in a field that is disabled and unused (e-mail
  // off, "Direct connection") does not block saving: the camera keeps its previous port.
  bool controlsToCamera(TCamera& camera);
  void showTab(int index);
  int currentTab() const;
  void stopPreviews();             // the Detection, Privacy and Effects previews
  void refreshDetectionPreview();  // start it when "Enable masking" is ticked and the tab shown
  QString videoSourceCaption() const;

signals:
  void okClicked();
  void cancelClicked();
  void videoSourceClicked();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void startPreviewOfTab(int index);
  void startMaskPreview(MaskEditor* editor);
  void startEffectsPreview();
  VideoProcessingSettings effectsFromControls() const;
  void applyEffects(bool restart);
  void resetEffects();
  void updateEnabling();
  void openHelp(const QString& page);
  void playAlarmTest();
  void holdBusyCursor();
  void releaseBusyCursor();
  void startTestEmailSend();
  void testEmailDone(const TestEmailResult& result);
  void startTestSmsSend();
  void testSmsDone(bool ok, const QString& message);
  void inform(const QString& text);
  void warn(const QString& text);
  void error(const QString& text);

  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace qv
