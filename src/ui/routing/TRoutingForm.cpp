/*
 * Drives the wizard window from the WebRouting signals. Showing the dialog starts one run. While
 * m_running holds, the step and result signals fill the label, the bar and the result panel, and
 * the finished signal swaps Abort for Close and picks where the link leads. When run() refuses
 * because another run is under way, the window waits for that run's finished signal and then
 * starts its own. done() aborts a run that is still active and clears every flag, so the next show
 * starts afresh.
 */
#include "ui/routing/TRoutingForm.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/startup/Translation.h"
#include "program/routing/WebRouting.h"

namespace qv {

TRoutingForm::TRoutingForm(WebRouting& routing, QWidget* parent)
    : QDialog(parent), m_routing(routing) {
  setObjectName(QStringLiteral("RoutingForm"));
  setMinimumWidth(520);
  auto* layout = new QVBoxLayout(this);
  m_step = new QLabel(this);
  m_step->setWordWrap(true);
  layout->addWidget(m_step);
  m_progress = new QProgressBar(this);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  layout->addWidget(m_progress);

  m_resultPanel = new QWidget(this);
  auto* panel = new QVBoxLayout(m_resultPanel);
  panel->setContentsMargins(0, 0, 0, 0);
  m_result = new QLabel(m_resultPanel);
  m_result->setWordWrap(true);
  m_link = new QLabel(m_resultPanel);
  m_link->setTextFormat(Qt::RichText);
  m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  panel->addWidget(m_result);
  panel->addWidget(m_link);
  layout->addWidget(m_resultPanel, 1);
  // The result panel stays hidden until the first result of a run arrives; startRun hides it again
  // for each new run.
  m_resultPanel->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_abort = new QPushButton(this);
  m_close = new QPushButton(this);
  buttons->addWidget(m_abort);
  buttons->addWidget(m_close);
  layout->addLayout(buttons);
  // Only Abort is visible while a run goes on; onFinished swaps the two buttons.
  m_close->hide();

  // Sets the public Aborted flag and asks the routing to stop; the buttons change only in
  // onFinished.
  connect(m_abort, &QPushButton::clicked, this, [this] {
    Aborted = true;
    m_routing.abort();
  });
  connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
  // The anchor's "#" target is not used: linkClicked opens m_linkTarget, which stays empty until a
  // run has ended.
  connect(m_link, &QLabel::linkActivated, this, [this] { linkClicked(); });

  connect(&m_routing, &WebRouting::step, this, &TRoutingForm::onStep);
  connect(&m_routing, &WebRouting::result, this, &TRoutingForm::onResult);
  connect(&m_routing, &WebRouting::finished, this, &TRoutingForm::onFinished);

  // Link text shown before any result; each result replaces it with its own link text.
  setLinkText(qv::tr(QStringLiteral("Learn how to resolve problems with Internet connection")));
  translateCaptions();
}

void TRoutingForm::translateCaptions() {
  setWindowTitle(qv::tr(QStringLiteral("Web Routing Wizard")));
  m_abort->setText(qv::tr(QStringLiteral("Abort")));
  m_close->setText(qv::tr(QStringLiteral("Close")));
}

void TRoutingForm::setLinkText(const QString& text) {
  m_linkText = text;
  // Our own words or an address we built; escaped all the same, it is shown as rich text.
  m_link->setText(text.isEmpty() ? QString()
                                 : QStringLiteral("<a href=\"#\">") + text.toHtmlEscaped() +
                                       QStringLiteral("</a>"));
}

// Captions are refreshed on every show, but AlreadyActivated lets only the first show after
// construction or after done() start a run.
void TRoutingForm::showEvent(QShowEvent* event) {
  translateCaptions();
  QDialog::showEvent(event);
  if (AlreadyActivated) return;
  AlreadyActivated = true;
  Aborted = false;
  startRun();
}

void TRoutingForm::startRun() {
  m_resultPanel->hide();
  m_abort->show();
  m_close->hide();
  m_linkTarget.clear();
  m_step->setText(qv::tr(QStringLiteral("Current step:")) + u'\n' +
                  qv::tr(QStringLiteral("Checking Internet connection...")));
  m_progress->setValue(0);
  // A background check is under way: this run starts when it ends.
  m_running = m_routing.run(true);
  // When true, the finished signal of the other run restarts this window's run in onFinished.
  m_waitingForOtherRun = !m_running;
}

// Signals that arrive while no own run is active are dropped, for example those of a run this
// window is waiting on.
void TRoutingForm::onStep(const QString& text, int progress) {
  if (!m_running) return;
  m_step->setText(text);
  m_progress->setValue(progress);
}

void TRoutingForm::onResult(const QString& text, bool good, const QString& linkText) {
  if (!m_running) return;
  m_result->setText(text);
  QPalette palette = m_result->palette();
  palette.setColor(QPalette::WindowText, good ? QColor(0, 128, 0) : QColor(Qt::red));
  m_result->setPalette(palette);
  m_resultGood = good;
  setLinkText(linkText);
  m_resultPanel->show();
}

// The waiting branch comes first because this finished signal belongs to the other run; a hidden
// window keeps waiting until done() clears the flag.
void TRoutingForm::onFinished(int state) {
  if (m_waitingForOtherRun) {
    if (isVisible()) startRun();
    return;
  }
  if (!m_running) return;
  m_running = false;
  m_abort->hide();
  m_close->show();
  // Configured: the bar is forced to 100 and the link leads to the text of the last result.
  if (state == WebRouting::Configured) {
    m_progress->setValue(100);
    m_linkTarget = m_linkText;
  } else if (state == WebRouting::kAborted) {
    m_linkTarget.clear();
  } else {
    // Any other failure state sends the link to the help page for that state.
    m_linkTarget = WebRouting::helpPageFor(state);
  }
}

void TRoutingForm::linkClicked() {
  if (!m_linkTarget.isEmpty()) QDesktopServices::openUrl(QUrl(m_linkTarget));
}

void TRoutingForm::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
}

void TRoutingForm::done(int r) {
  // A run still going ends at its next abort point; its results no longer reach this window.
  if (m_running) m_routing.abort();
  m_running = false;
  m_waitingForOtherRun = false;
  // Clearing AlreadyActivated lets the next show of this window start a fresh run.
  AlreadyActivated = false;
  Aborted = false;
  QDialog::done(r);
}

}  // namespace qv
