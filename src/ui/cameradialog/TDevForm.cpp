#include "ui/cameradialog/TDevForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "camera/runtime/RuntimeText.h"
#include "core/Camera.h"
#include "core/CameraList.h"
#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "setup/discovery/NetworkDeviceSearch.h"
#include "ui/cameradialog/TitleCheck.h"
#include "ui/cameraeditor/CameraEditor.h"
#include "ui/preview/PreviewGroup.h"
#include "ui/preview/PreviewView.h"

namespace qv {

namespace {

constexpr int kTitleBandHeight = 45;
constexpr int kPreviewLabelWidth = 440;
const char* const kAddTitle = "This wizard will help you setup your camera with %s";

QString t(const char* english) { return qv::tr(QString::fromUtf8(english)); }

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// Restores the normal cursor however the scope is left.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TDevForm::TDevForm(DevFormContext context, QWidget* parent)
    : QDialog(parent), m_ctx(std::move(context)), m_page1Title(QString::fromUtf8(kAddTitle)) {
  setObjectName(QStringLiteral("DevForm"));
  setModal(true);
  m_previews = std::make_unique<PreviewGroup>(m_ctx.makeEngine);
  m_search = std::make_unique<NetworkDeviceSearch>();
  if (m_ctx.searchOptions) {
    OnvifSearchOptions onvif;
    SsdpSearchOptions ssdp;
    m_ctx.searchOptions(onvif, ssdp);
    m_search->setOnvifOptions(onvif);
    m_search->setSsdpOptions(ssdp);
  }
  connect(m_search.get(), &NetworkDeviceSearch::finished, this,
          [this](const QStringList& lines) { searchEnded(lines, QString()); });
  connect(m_search.get(), &NetworkDeviceSearch::failed, this, [this](const QString& reason) {
    searchEnded(m_search->found().visibleLines(), reason);
  });
  buildPages();
}

TDevForm::~TDevForm() {
  // The previews' engines go before the views they paint into.
  m_previews->stopAll();
  if (m_searching) QApplication::restoreOverrideCursor();
  // The pages (the editor and the test views) use the preview group when they go; they must go
  // now, while it still exists, not later in QWidget's destructor after the members are gone.
  m_editor = nullptr;
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// ---------------------------------------------------------------- building

QWidget* TDevForm::makeTitledPage(int page) {
  auto* w = new QWidget(m_stack);
  w->setObjectName(QStringLiteral("page%1").arg(page));
  return w;
}

void TDevForm::buildPages() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_titleBand = new QWidget(this);
  m_titleBand->setFixedHeight(kTitleBandHeight);
  m_titleBand->setAutoFillBackground(true);
  QPalette band = m_titleBand->palette();
  band.setColor(QPalette::Window, Qt::white);
  band.setColor(QPalette::WindowText, Qt::black);
  m_titleBand->setPalette(band);
  auto* bandLayout = new QHBoxLayout(m_titleBand);
  m_title = new QLabel(m_titleBand);
  m_title->setObjectName(QStringLiteral("pageTitle"));
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  bandLayout->addWidget(m_title);
  outer->addWidget(m_titleBand);

  m_stack = new QStackedWidget(this);
  outer->addWidget(m_stack, 1);

  m_buttonRow = new QWidget(this);
  auto* buttons = new QHBoxLayout(m_buttonRow);
  buttons->addStretch(1);
  m_back = new QPushButton(t("< Back"), m_buttonRow);
  m_next = new QPushButton(t("Next >"), m_buttonRow);
  m_cancel = new QPushButton(t("Cancel"), m_buttonRow);
  m_back->setObjectName(QStringLiteral("btnBack"));
  m_next->setObjectName(QStringLiteral("btnNext"));
  m_cancel->setObjectName(QStringLiteral("btnCancel"));
  m_next->setDefault(true);
  for (QPushButton* b : {m_back, m_next, m_cancel}) buttons->addWidget(b);
  outer->addWidget(m_buttonRow);
  connect(m_back, &QPushButton::clicked, this, &TDevForm::Back);
  connect(m_next, &QPushButton::clicked, this, &TDevForm::Next);
  connect(m_cancel, &QPushButton::clicked, this, &TDevForm::Cancel);

  // 1: the kind of camera.
  {
    QWidget* p = makeTitledPage(1);
    auto* l = new QVBoxLayout(p);
    l->addWidget(wrappedLabel(t("Select which kind of camera would you like to setup?"), p));
    m_kindNetwork = new QRadioButton(t("Network (IP) Camera"), p);
    m_kindWebcam = new QRadioButton(t("USB, built-in or other webcam"), p);
    m_kindNetwork->setObjectName(QStringLiteral("kindNetwork"));
    m_kindWebcam->setObjectName(QStringLiteral("kindWebcam"));
    m_kindNetwork->setChecked(true);
    l->addWidget(m_kindNetwork);
    l->addWidget(m_kindWebcam);
    m_webcamBox = new QWidget(p);
    auto* f = new QFormLayout(m_webcamBox);
    m_devices = new QComboBox(m_webcamBox);
    m_resolutions = new QComboBox(m_webcamBox);
    m_devices->setObjectName(QStringLiteral("webcamDevices"));
    m_resolutions->setObjectName(QStringLiteral("webcamResolutions"));
    f->addRow(t("Device:"), m_devices);
    f->addRow(t("Resolution:"), m_resolutions);
    f->addRow(wrappedLabel(
        t("IMPORTANT! Your webcam cannot be accessed if it is being used by other software. "
          "Make sure to quit or disable webcam applications such as video chat."),
        m_webcamBox));
    l->addWidget(m_webcamBox);
    l->addStretch(1);
    m_stack->addWidget(p);
    connect(m_kindWebcam, &QRadioButton::toggled, this, &TDevForm::updateEnabling);
    connect(m_devices, &QComboBox::currentIndexChanged, this, [this] {
      if (!m_syncing) fillResolutions();
    });
  }
  // 2: the devices found in the network.
  {
    QWidget* p = makeTitledPage(2);
    auto* l = new QVBoxLayout(p);
    m_inList = new QRadioButton(t("My camera is in the list below:"), p);
    m_inList->setObjectName(QStringLiteral("choiceInList"));
    m_inList->setChecked(true);
    l->addWidget(m_inList);
    m_foundList = new QListWidget(p);
    m_foundList->setObjectName(QStringLiteral("foundList"));
    l->addWidget(m_foundList, 1);
    m_animation = new QWidget(p);
    m_animation->setObjectName(QStringLiteral("searchAnimation"));
    auto* a = new QHBoxLayout(m_animation);
    a->addWidget(new QLabel(t("Searching devices in the network..."), m_animation));
    auto* bar = new QProgressBar(m_animation);
    bar->setRange(0, 0);  // a busy indicator
    a->addWidget(bar, 1);
    m_animation->hide();
    l->addWidget(m_animation);
    m_rescan = new QPushButton(t("Re-scan network"), p);
    m_rescan->setObjectName(QStringLiteral("rescan"));
    l->addWidget(m_rescan, 0, Qt::AlignLeft);
    m_notInList = new QRadioButton(t("My camera does not appear in the list. Show me my options."), p);
    m_manual = new QRadioButton(t("Manually specify the address of IP camera."), p);
    m_notInList->setObjectName(QStringLiteral("choiceNotInList"));
    m_manual->setObjectName(QStringLiteral("choiceManual"));
    l->addWidget(m_notInList);
    l->addWidget(m_manual);
    m_stack->addWidget(p);
    connect(m_rescan, &QPushButton::clicked, this, &TDevForm::Rescan);
    connect(m_foundList, &QListWidget::itemPressed, this, [this] { m_inList->setChecked(true); });
    connect(m_foundList, &QListWidget::currentRowChanged, this, [this](int row) {
      if (row >= 0) m_inList->setChecked(true);
    });
  }
  // 3: nothing found.
  {
    QWidget* p = makeTitledPage(3);
    auto* l = new QVBoxLayout(p);
    l->addWidget(wrappedLabel(t("1. Check that the camera is plugged into power and its lights are on."), p));
    l->addWidget(wrappedLabel(t("2. Check that the camera's network cable goes to the same router as this computer."), p));
    l->addWidget(wrappedLabel(t("3. Some cameras answer searches only after a restart: unplug the camera's power for a few seconds."), p));
    l->addWidget(wrappedLabel(t("4. Find the camera's address in your router's list of connected devices and enter it on the next page."), p));
    l->addStretch(1);
    m_stack->addWidget(p);
  }
  // 4: the webcam test.
  {
    QWidget* p = makeTitledPage(4);
    auto* l = new QVBoxLayout(p);
    m_webcamView = new PreviewView(p);
    m_webcamView->setObjectName(QStringLiteral("webcamTestView"));
    m_webcamView->setMinimumSize(320, 240);
    l->addWidget(m_webcamView, 1);
    auto* test = new QPushButton(t("Connect && Test"), p);
    test->setObjectName(QStringLiteral("webcamTestButton"));
    l->addWidget(test, 0, Qt::AlignLeft);
    m_stack->addWidget(p);
    connect(test, &QPushButton::clicked, this, &TDevForm::startWebcamTest);
  }
  // 5: the tabbed editor.
  {
    CameraEditorContext ec;
    ec.previews = m_previews.get();
    ec.currentSource = [this] { return currentSource(); };
    ec.programFolder = m_ctx.programFolder;
    ec.helpAddress = m_ctx.helpAddress;
    ec.sends = m_ctx.sends;
    ec.appTitle = m_ctx.appTitle;
    ec.openUrl = [this](const QString& url) { openUrl(url); };
    m_editor = new CameraEditor(std::move(ec), m_stack);
    m_editor->setObjectName(QStringLiteral("page5"));
    m_stack->addWidget(m_editor);
    connect(m_editor, &CameraEditor::okClicked, this, &TDevForm::okClicked);
    connect(m_editor, &CameraEditor::cancelClicked, this, &TDevForm::Cancel);
    connect(m_editor, &CameraEditor::videoSourceClicked, this, &TDevForm::videoSourceClicked);
  }
  // 6: setup options.
  {
    QWidget* p = makeTitledPage(6);
    auto* l = new QVBoxLayout(p);
    l->addWidget(new QLabel(t("I would like to:"), p));
    m_setupWorking = new QRadioButton(
        trFilled(QStringLiteral("Setup %s with IP camera that is already working"), {m_ctx.appTitle}), p);
    m_setupHelp = new QRadioButton(
        trFilled(QStringLiteral("Use %s to help me get my IP camera working"), {m_ctx.appTitle}), p);
    m_setupWorking->setObjectName(QStringLiteral("setupWorking"));
    m_setupHelp->setObjectName(QStringLiteral("setupHelp"));
    m_setupWorking->setChecked(true);
    l->addWidget(m_setupWorking);
    l->addWidget(m_setupHelp);
    l->addStretch(1);
    m_stack->addWidget(p);
  }
  // 7 and 8: preparing the camera.
  {
    QWidget* p = makeTitledPage(7);
    auto* l = new QVBoxLayout(p);
    l->addWidget(wrappedLabel(
        t("Connect the camera with a network cable to your router (or to the switch your "
          "computer is connected to). Do not plug it into power yet."),
        p));
    l->addStretch(1);
    m_stack->addWidget(p);
    QWidget* q = makeTitledPage(8);
    auto* lq = new QVBoxLayout(q);
    lq->addWidget(wrappedLabel(t("Now plug your camera into a power source."), q));
    lq->addStretch(1);
    m_stack->addWidget(q);
  }
  // 9: the address, from the catalogue or typed directly.
  {
    QWidget* p = makeTitledPage(9);
    auto* l = new QVBoxLayout(p);
    m_catalogueMode = new QRadioButton(t("Choose the brand model of  IP camera from the list"), p);
    m_catalogueMode->setObjectName(QStringLiteral("catalogueMode"));
    m_catalogueMode->setChecked(true);
    l->addWidget(m_catalogueMode);
    auto* f1 = new QFormLayout;
    cmbBrands = new QComboBox(p);
    cmbModels = new QComboBox(p);
    edIP = new QLineEdit(p);
    edPort = new QLineEdit(QStringLiteral("80"), p);
    cmbBrands->setObjectName(QStringLiteral("cmbBrands"));
    cmbModels->setObjectName(QStringLiteral("cmbModels"));
    edIP->setObjectName(QStringLiteral("edIP"));
    edPort->setObjectName(QStringLiteral("edPort"));
    f1->addRow(t("Brand:"), cmbBrands);
    f1->addRow(t("Model:"), cmbModels);
    f1->addRow(t("IP / URL:"), edIP);
    f1->addRow(t("Port:"), edPort);
    l->addLayout(f1);
    m_preview1 = new QLabel(p);
    m_preview1->setObjectName(QStringLiteral("streamUrl1"));
    m_preview1->setTextFormat(Qt::PlainText);
    l->addWidget(m_preview1);

    m_directMode = new QRadioButton(t("Enter stream path directly"), p);
    m_directMode->setObjectName(QStringLiteral("directMode"));
    l->addWidget(m_directMode);
    auto* f2 = new QFormLayout;
    ComboBox2 = new QComboBox(p);
    ComboBox2->addItems(ipCamDirectProtocols());
    Edit10 = new QLineEdit(p);
    Edit11 = new QLineEdit(QStringLiteral("80"), p);
    Edit7 = new QLineEdit(p);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    Edit10->setObjectName(QStringLiteral("Edit10"));
    Edit11->setObjectName(QStringLiteral("Edit11"));
    Edit7->setObjectName(QStringLiteral("Edit7"));
    m_streamPathLabel = new QLabel(t("Stream path:"), p);
    f2->addRow(t("Protocol:"), ComboBox2);
    f2->addRow(t("IP / URL:"), Edit10);
    f2->addRow(t("Port:"), Edit11);
    f2->addRow(m_streamPathLabel, Edit7);
    l->addLayout(f2);
    m_preview2 = new QLabel(p);
    m_preview2->setObjectName(QStringLiteral("streamUrl2"));
    m_preview2->setTextFormat(Qt::PlainText);
    l->addWidget(m_preview2);
    l->addStretch(1);
    m_stack->addWidget(p);

    connect(cmbBrands, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (m_syncing) return;
      const auto choice = m_choice.chooseBrand(index);
      syncCatalogueLists();
      applyModelChoice(choice);
    });
    connect(cmbModels, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (m_syncing) return;
      const auto choice = m_choice.chooseModel(index);
      syncCatalogueLists();
      applyModelChoice(choice);
    });
    for (QLineEdit* e : {edIP, edPort})
      connect(e, &QLineEdit::textChanged, this, &TDevForm::UpdateLabelStreamURL1);
    for (QLineEdit* e : {Edit10, Edit11, Edit7})
      connect(e, &QLineEdit::textChanged, this, &TDevForm::UpdateLabelStreamURL2);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] {
      if (!m_syncing) protocolChosen();
    });
    connect(m_catalogueMode, &QRadioButton::toggled, this, [this](bool on) {
      updateEnabling();
      if (on) UpdateLabelStreamURL1(); else UpdateLabelStreamURL2();
    });
  }
  // 10: the IP camera test.
  {
    QWidget* p = makeTitledPage(10);
    auto* l = new QVBoxLayout(p);
    m_ipView = new PreviewView(p);
    m_ipView->setObjectName(QStringLiteral("ipTestView"));
    m_ipView->setMinimumSize(320, 240);
    l->addWidget(m_ipView, 1);
    auto* row = new QHBoxLayout;
    auto* test = new QPushButton(t("Connect && Test"), p);
    test->setObjectName(QStringLiteral("ipTestButton"));
    row->addWidget(test);
    auto* link = new QLabel(QStringLiteral("<a href=\"browser\">") +
                                t("view your camera from your browser.").toHtmlEscaped() +
                                QStringLiteral("</a>"),
                            p);
    link->setObjectName(QStringLiteral("browserLink"));
    link->setTextFormat(Qt::RichText);
    row->addWidget(link);
    row->addStretch(1);
    l->addLayout(row);
    m_stack->addWidget(p);
    connect(test, &QPushButton::clicked, this, &TDevForm::startIPTest);
    connect(link, &QLabel::linkActivated, this, [this] {
      const QString host = directMode() ? Edit10->text() : edIP->text();
      if (!host.trimmed().isEmpty()) openUrl(ipCamBrowserAddress(host));
    });
  }
  // 11: the name.
  {
    QWidget* p = makeTitledPage(11);
    auto* l = new QVBoxLayout(p);
    auto* f = new QFormLayout;
    m_titleEdit = new QLineEdit(p);
    m_titleEdit->setObjectName(QStringLiteral("titleEdit"));
    f->addRow(t("Device Title:"), m_titleEdit);
    l->addLayout(f);
    l->addWidget(wrappedLabel(t("Give the camera a name that tells where it is, for example "
                                "\"Front door\". Recordings and snapshots are named after it."),
                              p));
    l->addStretch(1);
    m_stack->addWidget(p);
  }
  // 12: the credentials.
  {
    QWidget* p = makeTitledPage(12);
    auto* l = new QVBoxLayout(p);
    m_auth = new QCheckBox(t("IP Camera requires authentication:"), p);
    m_auth->setObjectName(QStringLiteral("authBox"));
    l->addWidget(m_auth);
    auto* f = new QFormLayout;
    edUserName = new QLineEdit(p);
    edPassword = new QLineEdit(p);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    f->addRow(t("User name:"), edUserName);
    f->addRow(t("Password:"), edPassword);
    l->addLayout(f);
    l->addStretch(1);
    m_stack->addWidget(p);
    connect(m_auth, &QCheckBox::toggled, this, &TDevForm::updateEnabling);
    // A template may carry the credentials: the previews follow them.
    for (QLineEdit* e : {edUserName, edPassword})
      connect(e, &QLineEdit::textChanged, this, [this] {
        UpdateLabelStreamURL1();
        UpdateLabelStreamURL2();
      });
  }
  updateEnabling();
  showPage(PageDeviceType);
}

// ---------------------------------------------------------------- catalogue and webcam lists

void TDevForm::FillOutIPCamBrandsAndModelsList() {
  const QString file =
      m_ctx.catalogueFile.isEmpty() ? IPCamCatalogue::defaultFilePath() : m_ctx.catalogueFile;
  if (file.isEmpty())
    m_catalogue.clear();
  else
    m_catalogue.loadFromFile(file);
  m_choice.reset();
  syncCatalogueLists();
}

void TDevForm::syncCatalogueLists() {
  m_syncing = true;
  const QStringList brands = m_catalogue.brands();
  QStringList shown;
  for (int i = 0; i < cmbBrands->count(); ++i) shown << cmbBrands->itemText(i);
  if (shown != brands) {
    cmbBrands->clear();
    cmbBrands->addItems(brands);
  }
  cmbBrands->setCurrentIndex(m_choice.brandIndex());
  const QStringList models = m_choice.modelItems();
  shown.clear();
  for (int i = 0; i < cmbModels->count(); ++i) shown << cmbModels->itemText(i);
  if (shown != models) {
    cmbModels->clear();
    cmbModels->addItems(models);
  }
  cmbModels->setCurrentIndex(m_choice.modelIndex());
  m_syncing = false;
  updateEnabling();
}

void TDevForm::applyModelChoice(const std::optional<IPCamModelChoice>& choice) {
  if (!choice) return;
  MyIPCam_URL = choice->urlTemplate;
  MyIPCam_Prefix = choice->prefix;
  edPort->setText(choice->port);
  UpdateLabelStreamURL1();
}

void TDevForm::FillOutWebcamList() {
  m_captureDevices = listCaptureDevices(m_ctx.captureDeviceDir);
  m_syncing = true;
  m_devices->clear();
  for (const CaptureDevice& d : m_captureDevices) m_devices->addItem(d.name);
  m_devices->setCurrentIndex(m_captureDevices.isEmpty() ? -1 : 0);
  m_syncing = false;
  fillResolutions();
}

void TDevForm::fillResolutions() {
  m_resolutions->clear();
  const int device = m_devices->currentIndex();
  if (device < 0 || device >= m_captureDevices.size()) return;
  m_resolutions->addItems(captureSizeNames(m_captureDevices.at(device).sizes));
  m_resolutions->setCurrentIndex(m_resolutions->count() > 0 ? 0 : -1);
}

// ---------------------------------------------------------------- addresses

bool TDevForm::directMode() const { return m_directMode->isChecked(); }
bool TDevForm::webcamChosen() const { return m_kindWebcam->isChecked(); }

IPCamAddressParts TDevForm::catalogueParts() const {
  return {MyIPCam_Prefix, edIP->text(), edPort->text(), MyIPCam_URL, edUserName->text(),
          edPassword->text()};
}

IPCamAddressParts TDevForm::directParts() const {
  const QString protocol = ComboBox2->currentIndex() >= 0 ? ComboBox2->currentText() : QString();
  return {protocol.isEmpty() ? QString() : ipCamPrefixForProtocol(protocol), Edit10->text(),
          Edit11->text(), Edit7->text(), edUserName->text(), edPassword->text()};
}

namespace {
// The preview shows what would be opened, but never the password: a person sees it.
void showAddress(QLabel* label, const QString& address) {
  label->setToolTip(address);
  label->setText(QFontMetrics(label->font()).elidedText(address, Qt::ElideRight, kPreviewLabelWidth));
}
}  // namespace

void TDevForm::UpdateLabelStreamURL1() {
  showAddress(m_preview1,
              GetFinalIPCamURL(catalogueParts(), IPCamSuffixRule::Dialog, IPCamPasswordForm::Masked));
}

void TDevForm::UpdateLabelStreamURL2() {
  showAddress(m_preview2,
              GetFinalIPCamURL(directParts(), IPCamSuffixRule::Dialog, IPCamPasswordForm::Masked));
}

QString TDevForm::catalogueAddressPreview() const { return m_preview1->toolTip(); }
QString TDevForm::directAddressPreview() const { return m_preview2->toolTip(); }

void TDevForm::protocolChosen() {
  const bool onvif = ComboBox2->currentText() == QStringLiteral("onvif");
  if (onvif) Edit7->clear();
  updateEnabling();
  UpdateLabelStreamURL2();
}

void TDevForm::updateEnabling() {
  m_webcamBox->setVisible(webcamChosen());
  const bool catalogue = m_catalogueMode->isChecked();
  cmbBrands->setEnabled(catalogue);
  cmbModels->setEnabled(catalogue && m_choice.modelsEnabled());
  edIP->setEnabled(catalogue);
  edPort->setEnabled(catalogue);
  const bool onvif = ComboBox2->currentText() == QStringLiteral("onvif");
  for (QWidget* w : {static_cast<QWidget*>(ComboBox2), static_cast<QWidget*>(Edit10),
                     static_cast<QWidget*>(Edit11)})
    w->setEnabled(!catalogue);
  Edit7->setEnabled(!catalogue && !onvif);
  m_streamPathLabel->setEnabled(!onvif);
  edUserName->setEnabled(m_auth->isChecked());
  edPassword->setEnabled(m_auth->isChecked());
}

PreviewSource TDevForm::currentSource() const {
  PreviewSource source;
  if (webcamChosen()) {
    source.kind = PreviewSource::Kind::Webcam;
    source.deviceName = m_devices->currentIndex() >= 0 ? m_devices->currentText() : QString();
    source.sizeIndex = qMax(0, m_resolutions->currentIndex());
    return source;
  }
  source.kind = PreviewSource::Kind::Network;
  source.connection = ipCamConnection(directMode() ? directParts() : catalogueParts(),
                                      m_auth->isChecked(), IPCamSuffixRule::Dialog);
  return source;
}

// ---------------------------------------------------------------- camera <-> controls

void TDevForm::ClearCameraControls(const QString& defaultOutputFolder) {
  FillOutIPCamBrandsAndModelsList();
  FillOutWebcamList();
  MyIPCam_URL.clear();
  MyIPCam_Prefix.clear();
  strUniqueDeviceName.clear();
  m_foundList->clear();
  m_titleEdit->clear();
  edIP->clear();
  edPort->setText(QStringLiteral("80"));
  edUserName->clear();
  edPassword->clear();
  m_auth->setChecked(false);
  Edit10->clear();
  Edit7->clear();
  Edit11->setText(QStringLiteral("80"));
  m_syncing = true;
  ComboBox2->setCurrentIndex(0);
  m_syncing = false;
  m_kindNetwork->setChecked(true);
  m_inList->setChecked(true);
  m_setupWorking->setChecked(true);
  m_catalogueMode->setChecked(true);
  m_preview1->clear();
  m_preview1->setToolTip(QString());
  m_preview2->clear();
  m_preview2->setToolTip(QString());
  m_editedCamera = nullptr;
  m_editor->clearControls(defaultOutputFolder);
  m_editor->showTab(0);
  updateEnabling();
  showPage(PageDeviceType);
}

void TDevForm::CameraToControls(const TCamera& camera) {
  m_titleEdit->setText(camera.CustomTitle);
  if (camera.Kind == 1) {
    m_kindWebcam->setChecked(true);
    int device = -1;
    for (int i = 0; i < m_captureDevices.size(); ++i)
      if (m_captureDevices.at(i).name == camera.ActualName) device = i;
    m_syncing = true;
    m_devices->setCurrentIndex(device);
    m_syncing = false;
    fillResolutions();
    if (camera.webcam_resolutionindex >= 0 && camera.webcam_resolutionindex < m_resolutions->count())
      m_resolutions->setCurrentIndex(camera.webcam_resolutionindex);
    m_choice.chooseBrand(-1);
    syncCatalogueLists();
    edUserName->clear();
    edPassword->clear();
    edIP->clear();
    Edit10->clear();
    MyIPCam_URL.clear();
    MyIPCam_Prefix.clear();
    strUniqueDeviceName.clear();
    edPort->setText(QStringLiteral("80"));
    Edit11->setText(QStringLiteral("80"));
  } else {
    m_kindNetwork->setChecked(true);
    if (!camera.ipcam_StreamURLisSetManually) {
      applyModelChoice(m_choice.findSavedCamera(camera.ActualName, camera.ipcam_StreamURL));
      syncCatalogueLists();
    }
    edUserName->setText(camera.ipcam_Username);
    edPassword->setText(camera.ipcam_Password);
    m_auth->setChecked(camera.ipcam_Authentication);
    edIP->setText(camera.ipcam_IP);
    Edit10->setText(camera.ipcam_IP);
    edPort->setText(camera.ipcam_Port);
    Edit11->setText(camera.ipcam_Port);
    MyIPCam_URL = camera.ipcam_StreamURL;
    MyIPCam_Prefix = camera.ipcam_prefix;
    m_syncing = true;
    ComboBox2->setCurrentIndex(ipCamProtocolIndexForPrefix(camera.ipcam_prefix));
    m_syncing = false;
    if (camera.ipcam_StreamURLisSetManually) {
      Edit7->setText(camera.ipcam_StreamURL);
      strUniqueDeviceName.clear();
      m_directMode->setChecked(true);
    } else {
      Edit7->clear();
      strUniqueDeviceName = camera.ipcam_UniqueDeviceName;
      m_catalogueMode->setChecked(true);
    }
    m_syncing = true;
    m_devices->setCurrentIndex(m_captureDevices.isEmpty() ? -1 : 0);
    m_syncing = false;
    fillResolutions();
  }
  m_auth->setChecked(camera.ipcam_Authentication);
  UpdateLabelStreamURL1();
  UpdateLabelStreamURL2();
  updateEnabling();
  m_editor->cameraToControls(camera);
  m_needToUpdateMaskCheckbox = true;
}

bool TDevForm::ControlsToCamera(TCamera& camera) {
  if (!m_editor->controlsToCamera(camera)) return false;
  camera.CustomTitle = m_titleEdit->text();
  camera.ipcam_Authentication = m_auth->isChecked();
  if (webcamChosen()) {
    camera.Kind = 1;
    camera.ActualName = m_devices->currentIndex() >= 0 ? m_devices->currentText() : QString();
    if (m_resolutions->currentIndex() >= 0) camera.webcam_resolutionindex = m_resolutions->currentIndex();
    camera.ipcam_Username.clear();
    camera.ipcam_Password.clear();
    camera.ipcam_IP.clear();
    camera.ipcam_Port = QStringLiteral("80");
    camera.ipcam_StreamURL.clear();
    camera.ipcam_prefix.clear();
    camera.ipcam_UniqueDeviceName.clear();
    camera.ipcam_StreamURLisSetManually = false;
    return true;
  }
  camera.Kind = 0;
  camera.ipcam_Username = edUserName->text();
  camera.ipcam_Password = edPassword->text();
  if (directMode()) {
    const IPCamAddressParts parts = directParts();
    camera.ActualName.clear();
    camera.ipcam_IP = parts.host;
    camera.ipcam_Port = parts.port;
    camera.ipcam_StreamURL = parts.pathTemplate;
    camera.ipcam_prefix = parts.prefix;
    camera.ipcam_UniqueDeviceName.clear();
    camera.ipcam_StreamURLisSetManually = true;
  } else {
    camera.ActualName = m_choice.actualName();
    camera.ipcam_IP = edIP->text();
    camera.ipcam_Port = edPort->text();
    camera.ipcam_StreamURL = MyIPCam_URL;
    camera.ipcam_prefix = MyIPCam_Prefix;
    camera.ipcam_UniqueDeviceName = strUniqueDeviceName;
    camera.ipcam_StreamURLisSetManually = false;
  }
  return true;
}

// ---------------------------------------------------------------- pages

void TDevForm::setPage1Title(const QString& english) {
  m_page1Title = english;
  if (currentPage() == PageDeviceType) m_title->setText(pageTitle());
}

int TDevForm::currentPage() const { return m_stack->currentIndex() + 1; }

QString TDevForm::pageTitle() const {
  static const char* const titles[] = {
      nullptr,
      "Select camera from the devices connected to your network",
      "%s could not find your camera",
      "Test your camera connection",
      nullptr,
      "Choose Setup Options",
      "Prepare your camera",
      "Prepare your camera - plug it into power",
      "Enter the settings of your IP camera",
      "Test your IP camera connection",
      "Camera name",
      "User name and password",
  };
  const int page = currentPage();
  QString english;
  if (page == PageDeviceType)
    english = m_page1Title;
  else if (page >= 1 && page <= 12 && titles[page - 1])
    english = QString::fromUtf8(titles[page - 1]);
  if (english.isEmpty()) return QString();
  return QStringLiteral("    ") + trFilled(english, {m_ctx.appTitle});
}

void TDevForm::stopPreviewsNotOn(int page) {
  if (page != PageWebcamTest) m_previews->stop(m_webcamView);
  if (page != PageIPTest) m_previews->stop(m_ipView);
  if (page != PageEditor) m_editor->stopPreviews();
}

void TDevForm::showPage(int page) {
  if (page < 1 || page > 12) return;
  stopPreviewsNotOn(page);
  m_stack->setCurrentIndex(page - 1);
  const bool wizard = page != PageEditor;
  m_titleBand->setVisible(wizard);
  m_buttonRow->setVisible(wizard);
  m_title->setText(pageTitle());
  m_back->setEnabled(page != PageDeviceType && !m_searching);
  // Enter means "Next >" on the wizard's pages and "OK" on the editor's.
  m_next->setDefault(wizard);
  if (auto* ok = m_editor->findChild<QPushButton*>(QStringLiteral("ok"))) ok->setDefault(!wizard);
  focusPage(page);
}

// The keyboard starts where the page is answered: the chosen option or the field to fill.
void TDevForm::focusPage(int page) {
  QWidget* target = nullptr;
  if (page == PageFoundDevices) {
    for (QRadioButton* r : {m_inList, m_notInList, m_manual})
      if (r->isChecked()) target = r;
  } else if (page == PageIPSettings) {
    target = directMode() ? static_cast<QWidget*>(m_directMode) : m_catalogueMode;
  } else if (page == PageName) {
    target = m_titleEdit;
  } else if (page == PageDeviceType) {
    target = webcamChosen() ? m_kindWebcam : m_kindNetwork;
  } else if (page == PageCredentials) {
    target = m_auth;
  } else if (page != PageEditor) {
    target = m_next;
  }
  if (target && !m_searching) target->setFocus(Qt::OtherFocusReason);
}

void TDevForm::Next() {
  if (m_searching) return;
  switch (currentPage()) {
    case PageDeviceType:
      if (webcamChosen()) {
        showPage(PageWebcamTest);
        startWebcamTest();
      } else {
        showPage(PageSetupOptions);
      }
      break;
    case PageFoundDevices: nextOnFoundDevices(); break;
    case PageNotFound:
      m_choice.chooseBrand(-1);
      m_choice.chooseModel(-1);
      syncCatalogueLists();
      showPage(PageIPSettings);
      break;
    case PageWebcamTest: showPage(PageName); break;
    case PageSetupOptions:
      if (m_setupWorking->isChecked()) {
        showPage(PageFoundDevices);
        SearchONVIFDevices();
      } else {
        showPage(PagePrepare);
      }
      break;
    case PagePrepare: showPage(PagePower); break;
    case PagePower:
      showPage(PageFoundDevices);
      SearchONVIFDevices();
      break;
    case PageIPSettings: nextOnIPSettings(); break;
    case PageIPTest: showPage(PageName); break;
    case PageName: nextOnName(); break;
    case PageCredentials:
      showPage(PageIPTest);
      startIPTest();
      break;
    default: break;
  }
}

void TDevForm::Back() {
  if (m_searching) return;
  switch (currentPage()) {
    case PageFoundDevices: showPage(PageSetupOptions); break;
    case PageNotFound:
      showPage(PageFoundDevices);
      SearchONVIFDevices();
      break;
    case PageWebcamTest: showPage(PageDeviceType); break;
    case PageSetupOptions: showPage(PageDeviceType); break;
    case PagePrepare: showPage(PageSetupOptions); break;
    case PagePower: showPage(PagePrepare); break;
    case PageIPSettings: showPage(PageFoundDevices); break;
    case PageIPTest: showPage(PageCredentials); break;
    case PageName:
      if (webcamChosen()) {
        showPage(PageWebcamTest);
        startWebcamTest();
      } else {
        showPage(PageIPTest);
        startIPTest();
      }
      break;
    case PageCredentials: showPage(PageIPSettings); break;
    default: break;
  }
}

void TDevForm::Cancel() { done(0); }

void TDevForm::message(const QString& english) {
  if (m_ctx.prompt) m_ctx.prompt->inform(qv::tr(english));
}

void TDevForm::nextOnFoundDevices() {
  if (m_notInList->isChecked()) {
    showPage(PageNotFound);
    return;
  }
  if (m_manual->isChecked()) {
    showPage(PageIPSettings);
    return;
  }
  const FoundDevices& found = m_search->found();
  const int row = m_foundList->currentRow();
  const bool selected = row >= 0 && m_foundList->item(row) && m_foundList->item(row)->isSelected();
  if (!selected || row >= found.count()) {
    message(QStringLiteral("Please select your IP camera from the list."));
    return;
  }
  if (row < found.ONVIFCamerasCount) {
    m_directMode->setChecked(true);
    m_syncing = true;
    ComboBox2->setCurrentIndex(int(ipCamDirectProtocols().indexOf(QStringLiteral("onvif"))));
    m_syncing = false;
    protocolChosen();
    Edit10->setText(found.FoundIPs.at(row));
    Edit11->setText(found.FoundPorts.at(row));
    Edit7->clear();
    showPage(PageIPSettings);
    nextOnIPSettings();
    return;
  }
  m_catalogueMode->setChecked(true);
  const auto choice = m_choice.chooseDiscovered(found.FoundBrands.at(row), found.FoundModels.at(row));
  syncCatalogueLists();
  applyModelChoice(choice);
  edIP->setText(found.FoundIPs.at(row));
  strUniqueDeviceName = found.FoundUniqueName.at(row);
  showPage(PageIPSettings);
  if (m_choice.brandIndex() < 0 || m_choice.modelIndex() < 0)
    message(QStringLiteral("Please choose Brand and Model manually."));
}

void TDevForm::nextOnIPSettings() {
  if (directMode()) {
    if (Edit10->text().trimmed().isEmpty()) {
      message(QStringLiteral("Please specify IP address and Port."));
      return;
    }
  } else if (m_choice.brandIndex() < 0 || m_choice.modelIndex() < 0) {
    message(QStringLiteral("Please choose Brand and model."));
    return;
  } else if (edIP->text().trimmed().isEmpty() || edPort->text().trimmed().isEmpty()) {
    message(QStringLiteral("Please specify IP address and Port."));
    return;
  }
  showPage(PageCredentials);
}

void TDevForm::nextOnName() {
  static const CameraList noCameras;
  const TitleCheck check =
      checkCameraTitle(m_titleEdit->text(), m_ctx.cameras ? *m_ctx.cameras : noCameras, m_editedCamera);
  if (check.verdict == TitleCheck::Verdict::Refused) {
    if (m_ctx.prompt) m_ctx.prompt->inform(check.message);
    return;
  }
  if (check.verdict == TitleCheck::Verdict::AcceptedWithWarning && m_ctx.prompt)
    m_ctx.prompt->warn(check.message);
  setWindowTitle(qv::tr(QStringLiteral("Edit Camera Settings")));
  showPage(PageEditor);
  m_editor->refreshDetectionPreview();
}

void TDevForm::okClicked() {
  // The editor checks its fields; a refusal keeps the dialog open on the offending tab.
  TCamera scratch;
  if (!ControlsToCamera(scratch)) return;
  done(1);
}

void TDevForm::videoSourceClicked() {
  m_editor->stopPreviews();
  setWindowTitle(qv::tr(QStringLiteral("Video Source")));
  setPage1Title(QStringLiteral("Device Type"));
  showPage(webcamChosen() ? PageDeviceType : PageIPSettings);
}

// ---------------------------------------------------------------- tests and search

void TDevForm::startWebcamTest() {
  WaitCursor wait;
  m_previews->start(m_webcamView, currentSource());
}

void TDevForm::startIPTest() { m_previews->start(m_ipView, currentSource()); }

void TDevForm::Rescan() {
  if (!m_searching) SearchONVIFDevices();
}

void TDevForm::SearchONVIFDevices() {
  m_foundList->clear();
  setSearchState(true);
  m_search->start();
}

void TDevForm::setSearchState(bool running) {
  if (running == m_searching) return;
  m_searching = running;
  m_animation->setVisible(running);
  m_next->setEnabled(!running);
  m_cancel->setEnabled(!running);
  m_rescan->setEnabled(!running);
  m_back->setEnabled(!running && currentPage() != PageDeviceType);
  if (running)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TDevForm::searchEnded(const QStringList& lines, const QString& failure) {
  const int onvifCount = m_search->found().ONVIFCamerasCount;
  m_foundList->clear();
  for (int i = 0; i < lines.size(); ++i) {
    auto* item = new QListWidgetItem(lines.at(i), m_foundList);
    if (i < onvifCount) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
    }
  }
  m_foundList->setCurrentRow(-1);
  m_foundList->clearSelection();
  setSearchState(false);
  focusPage(currentPage());
  if (!failure.isEmpty() && m_ctx.prompt) m_ctx.prompt->inform(failure);
  emit searchFinished();
}

// ---------------------------------------------------------------- closing

void TDevForm::done(int result) {
  // The search owns the page until it ends: no close while it runs (the buttons are off too).
  if (m_searching) return;
  m_previews->stopAll();
  m_editor->stopPreviews();
  QDialog::done(result);
}

void TDevForm::closeEvent(QCloseEvent* event) {
  if (m_searching) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TDevForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_needToUpdateMaskCheckbox) {
    m_needToUpdateMaskCheckbox = false;
    if (currentPage() == PageEditor) m_editor->refreshDetectionPreview();
  }
}

void TDevForm::openUrl(const QString& url) {
  if (url.isEmpty()) return;
  if (m_ctx.openUrl)
    m_ctx.openUrl(url);
  else
    QDesktopServices::openUrl(QUrl(url));
}

}  // namespace qv
