#include "ui/codec/TCodecForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "camera/runtime/RuntimeText.h"
#include "core/startup/Prompt.h"
#include "core/startup/Translation.h"
#include "engine/recording/VideoQuality.h"
#include "platform/UserRegistry.h"
#include "ui/settings/GenSettingsValues.h"

namespace qv {

TCodecForm::TCodecForm(UserRegistry& registry, Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_registry(registry), m_prompt(prompt) {
  setObjectName(QStringLiteral("TCodecForm"));
  setWindowTitle(qv::tr(QStringLiteral("Video Quality")));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(
      qv::tr(QStringLiteral("MPEG-4 quantiser of new recordings: 2 gives the best picture and the "
                            "largest files, 31 the smallest files.")),
      this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(qv::tr(QStringLiteral("Quantiser:")), this));
  m_quantiser = new QSpinBox(this);
  m_quantiser->setObjectName(QStringLiteral("seQuantiser"));
  m_quantiser->setRange(kMinVideoQuality, kMaxVideoQuality);
  m_quantiser->setValue(storedVideoQuality(registry));
  row->addWidget(m_quantiser);
  m_default = new QPushButton(qv::tr(QStringLiteral("Default")), this);
  m_default->setObjectName(QStringLiteral("btnDefault"));
  row->addWidget(m_default);
  layout->addLayout(row);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  m_ok = new QPushButton(qv::tr(QStringLiteral("OK")), this);
  m_ok->setObjectName(QStringLiteral("btnOk"));
  m_ok->setDefault(true);
  m_cancel = new QPushButton(qv::tr(QStringLiteral("Cancel")), this);
  m_cancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);

  connect(m_default, &QPushButton::clicked, this,
          [this] { m_quantiser->setValue(kDefaultVideoQuality); });
  connect(m_ok, &QPushButton::clicked, this, &TCodecForm::okClicked);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCodecForm::okClicked() {
  const ParsedNumber q = parseWholeNumber(m_quantiser->text(), kMinVideoQuality, kMaxVideoQuality);
  if (!q.value) {
    m_prompt.showError(q.error);
    return;
  }
  // Not stored: the running program keeps what it had, so what is used matches what is kept.
  if (!storeRecordingVideoQuality(m_registry, *q.value)) {
    m_prompt.showError(
        trFilled(QStringLiteral("Could not write the file %s."), {m_registry.filePath()}));
    return;
  }
  accept();
}

bool TCodecForm::configure(UserRegistry& registry, Prompt& prompt, QWidget* parent) {
  TCodecForm form(registry, prompt, parent);
  return form.exec() == QDialog::Accepted;
}

}  // namespace qv
