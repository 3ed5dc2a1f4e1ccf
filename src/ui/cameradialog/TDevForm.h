#pragma once
// The camera dialog: the add-camera wizard (kind of camera, network search, address,
// credentials, connection test, name) and, as page 5, the tabbed editor of every other setting.
// It is prepared anew for every opening; its result is 1 only through "OK" on the editor.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "engine/CaptureDevices.h"
#include "setup/IPCamAddress.h"
#include "setup/IPCamCatalogue.h"
#include "setup/IPCamCatalogueChoice.h"
#include "setup/discovery/OnvifSearch.h"
#include "setup/discovery/SsdpSearch.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

namespace qv {

class BackgroundSends;
class CameraEditor;
class CameraEngine;
class CameraList;
class NetworkDeviceSearch;
class PreviewGroup;
class PreviewView;
class Prompt;
class TCamera;
struct PreviewSource;

struct DevFormContext {
  Prompt* prompt = nullptr;                      // the dialog's messages
  const CameraList* cameras = nullptr;           // for the title check
  std::function<std::unique_ptr<CameraEngine>()> makeEngine;  // one per preview
  QString appTitle;                              // %s of the page titles
  QString catalogueFile;                         // ipcamdata.xml; empty: the shipped one
  QString captureDeviceDir = QStringLiteral("/dev");
  QString programFolder;                         // alarm sounds
  QString helpAddress;                           // the manual's address
  BackgroundSends* sends = nullptr;              // test e-mail and SMS
  std::function<void(const QString& url)> openUrl;  // default: the desktop's handler
  // Where the device search sends its probes (tests and the e2e run aim them at 127.0.0.1).
  std::function<void(OnvifSearchOptions&, SsdpSearchOptions&)> searchOptions;
};

class TDevForm : public QDialog {
  Q_OBJECT
public:
  // Pages, numbered as the wizard's user guide numbers them.
  enum Page {
    PageDeviceType = 1,
    PageFoundDevices = 2,
    PageNotFound = 3,
    PageWebcamTest = 4,
    PageEditor = 5,
    PageSetupOptions = 6,
    PagePrepare = 7,
    PagePower = 8,
    PageIPSettings = 9,
    PageIPTest = 10,
    PageName = 11,
    PageCredentials = 12,
  };

  explicit TDevForm(DevFormContext context, QWidget* parent = nullptr);
  ~TDevForm() override;

  // Refused while the device search runs; stops every preview.
  void done(int result) override;

  // --- preparing and reading ---
  void ClearCameraControls(const QString& defaultOutputFolder);
  void CameraToControls(const TCamera& camera);
  // False (nothing written) when a field of the editor is invalid.
  bool ControlsToCamera(TCamera& camera);
  // The camera being edited: its own title is no clash. Null when adding.
  void setEditedCamera(const TCamera* camera) { m_editedCamera = camera; }
  void setPage1Title(const QString& title);

  // --- navigation ---
  void showPage(int page);
  int currentPage() const;
  void Next();
  void Back();
  void Cancel();
  void Rescan();

  // --- parts, for the flows and tests ---
  CameraEditor& editor() const { return *m_editor; }
  PreviewGroup& previews() const { return *m_previews; }
  PreviewView* webcamTestView() const { return m_webcamView; }
  PreviewView* ipTestView() const { return m_ipView; }
  NetworkDeviceSearch& deviceSearch() const { return *m_search; }
  bool searching() const { return m_searching; }
  QString pageTitle() const;
  QPushButton* backButton() const { return m_back; }
  QPushButton* nextButton() const { return m_next; }
  QPushButton* cancelButton() const { return m_cancel; }
  QListWidget* foundList() const { return m_foundList; }
  // The composed address as the page shows it (password masked).
  QString catalogueAddressPreview() const;
  QString directAddressPreview() const;
  // What the editor's previews and the test views open.
  PreviewSource currentSource() const;

  // State named as the program's other parts name it.
  QString MyIPCam_URL;
  QString MyIPCam_Prefix;
  QString strUniqueDeviceName;

signals:
  void searchFinished();

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void buildPages();
  QWidget* makeTitledPage(int page);
  void FillOutIPCamBrandsAndModelsList();
  void FillOutWebcamList();
  void fillResolutions();
  void syncCatalogueLists();
  void applyModelChoice(const std::optional<IPCamModelChoice>& choice);
  void UpdateLabelStreamURL1();
  void UpdateLabelStreamURL2();
  void protocolChosen();
  void updateEnabling();
  IPCamAddressParts catalogueParts() const;
  IPCamAddressParts directParts() const;
  bool directMode() const;
  bool webcamChosen() const;
  void startWebcamTest();
  void startIPTest();
  void stopPreviewsNotOn(int page);
  void focusPage(int page);
  void SearchONVIFDevices();
  void searchEnded(const QStringList& lines, const QString& failure);
  void setSearchState(bool running);
  void nextOnFoundDevices();
  void nextOnIPSettings();
  void nextOnName();
  void okClicked();
  void videoSourceClicked();
  void message(const QString& english);
  void openUrl(const QString& url);

  DevFormContext m_ctx;
  IPCamCatalogue m_catalogue;
  IPCamCatalogueChoice m_choice{m_catalogue};
  std::unique_ptr<PreviewGroup> m_previews;
  std::unique_ptr<NetworkDeviceSearch> m_search;
  const TCamera* m_editedCamera = nullptr;
  QList<CaptureDevice> m_captureDevices;
  bool m_syncing = false;
  bool m_searching = false;
  bool m_needToUpdateMaskCheckbox = false;
  QString m_page1Title;

  QStackedWidget* m_stack = nullptr;
  QLabel* m_title = nullptr;
  QWidget* m_titleBand = nullptr;
  QWidget* m_buttonRow = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_next = nullptr;
  QPushButton* m_cancel = nullptr;
  CameraEditor* m_editor = nullptr;

  // page 1
  QRadioButton* m_kindNetwork = nullptr;
  QRadioButton* m_kindWebcam = nullptr;
  QWidget* m_webcamBox = nullptr;
  QComboBox* m_devices = nullptr;
  QComboBox* m_resolutions = nullptr;
  // page 2
  QRadioButton* m_inList = nullptr;
  QRadioButton* m_notInList = nullptr;
  QRadioButton* m_manual = nullptr;
  QListWidget* m_foundList = nullptr;
  QPushButton* m_rescan = nullptr;
  QWidget* m_animation = nullptr;
  // page 4 and 10
  PreviewView* m_webcamView = nullptr;
  PreviewView* m_ipView = nullptr;
  // page 6
  QRadioButton* m_setupWorking = nullptr;
  QRadioButton* m_setupHelp = nullptr;
  // page 9
  QRadioButton* m_catalogueMode = nullptr;
  QRadioButton* m_directMode = nullptr;
  QComboBox* cmbBrands = nullptr;
  QComboBox* cmbModels = nullptr;
  QLineEdit* edIP = nullptr;
  QLineEdit* edPort = nullptr;
  QLabel* m_preview1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QLineEdit* Edit10 = nullptr;
  QLineEdit* Edit11 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLabel* m_streamPathLabel = nullptr;
  QLabel* m_preview2 = nullptr;
  // page 11 and 12
  QLineEdit* m_titleEdit = nullptr;
  QCheckBox* m_auth = nullptr;
  QLineEdit* edUserName = nullptr;
  QLineEdit* edPassword = nullptr;
};

}  // namespace qv
