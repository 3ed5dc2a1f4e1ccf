// The wizard window and the port dialog as the user sees them: which controls show, the colour
// of the result, where the link goes, what the port dialog accepts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "RoutingHarness.h"
#include "UrlRecorder.h"
#include "ui/routing/TRoutingForm.h"
#include "ui/routing/TWebAccessPortChanger.h"
#include "ui/routing/WebRoutingAccess.h"

using qv::TRoutingForm;
using qv::TWebAccessPortChanger;
using qv::WebRouting;
using qvtest::RoutingHarness;

namespace {

// Outside calls from memory: a chosen outcome, and a gate that holds the external-address
// lookup until the test opens it (a service that answers late).
struct World {
  // External address returned by the lookup; the success case expects it in the link with port
  // 8099.
  QString external = QStringLiteral("203.0.113.5");
  // Set to false, addPortMapping fails and counts nothing.
  bool mappingWorks = true;
  bool visibleAfterMapping = true;
  // gateOpen and mapped are atomics because the lookup and mapping callbacks run while the test
  // thread sets or reads them.
  std::atomic<bool> gateOpen{true};
  std::atomic<int> mapped{0};
  // Each lambda captures this, so the World must outlive every harness built from these calls.
  qv::WebRoutingCalls calls() {
    qv::WebRoutingCalls c;
    c.localAddress = [] { return QStringLiteral("192.168.1.20"); };
    // The loop polls every 5 ms until the test opens the gate or the routine's cancel flag is set,
    // so an abort can end the wait.
    c.externalAddress = [this](const std::atomic<bool>& cancel) {
      while (!gateOpen && !cancel) QThread::msleep(5);
      return external;
    };
    c.internetCheck = [](const std::atomic<bool>&) { return true; };
    c.visibilityTest = [this](const QString&, const QString&, int, const QString&,
                              const std::atomic<bool>&) {
      // The port is reported visible only after at least one successful mapping, and only when
      // visibleAfterMapping is set.
      return visibleAfterMapping && mapped > 0;
    };
    c.addPortMapping = [this](int, const QString&) {
      if (!mappingWorks) return false;
      ++mapped;
      return true;
    };
    c.removePortMapping = [](int) {};
    return c;
  }
};

// QTest::qWait processes events while waiting. The last check runs after the timeout, so a
// condition that turns true at the final moment still passes.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!condition() && t.elapsed() < timeoutMs) QTest::qWait(10);
  return condition();
}

// Pixels of the label's text in a colour close to `colour`.
int pixelsNear(QWidget* w, QColor colour) {
  // A pixel matches when each channel is within 59 of the target. For example, (30,100,20) matches
  // green (0,128,0), while pure red misses it by 255 in red alone.
  const QImage image = w->grab().toImage();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
          std::abs(c.blue() - colour.blue()) < 60)
        ++n;
    }
  return n;
}

}  // namespace

TEST(RoutingForm, ResultsInTheirColoursWithTheirLinks) {
  // Points the help links at a fixed local base so the expected URLs are known; it is unset at the
  // end of the test.
  qputenv("QV_HELP_URL", "http://127.0.0.1:9/help/");
  // Records the http URLs the form opens, so the link targets can be compared.
  qvtest::UrlRecorder urls({QStringLiteral("http")});
  struct Case {
    const char* name;
    bool mappingWorks;
    bool visible;
    int state;
    bool green;
    QString link;
    QString opens;
  };
  // Three outcomes are checked. A working mapping with a visible port links to the external
  // address. A refused mapping links to the upnpfailed help page. A mapped but unseen port links
  // to stillnotvisible; both help pages are a query on the help base.
  const Case cases[] = {
      {"forwarded and visible", true, true, WebRouting::Configured, true,
       QStringLiteral("http://203.0.113.5:8099"), QStringLiteral("http://203.0.113.5:8099")},
      {"router refuses", false, false, WebRouting::UpnpDisabled, false,
       QStringLiteral("Learn how to apply port forwarding"),
       QStringLiteral("http://127.0.0.1:9/help/?upnpfailed.html")},
      {"not visible", true, false, WebRouting::NotVisible, false,
       QStringLiteral("Learn how to correct this"),
       QStringLiteral("http://127.0.0.1:9/help/?stillnotvisible.html")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.mappingWorks = c.mappingWorks;
    world.visibleAfterMapping = c.visible;
    RoutingHarness h(world.calls());
    TRoutingForm form(*h.routing);
    // Before the run ends, the link offers the connection help text.
    EXPECT_EQ(form.linkText(), QStringLiteral("Learn how to resolve problems with Internet connection"));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Web Routing Wizard"));
    // AlreadyActivated is true while the window is up and false after Close, as checked at the end
    // of the loop.
    EXPECT_TRUE(form.AlreadyActivated);
    // While the routine runs, only Abort is offered, and the result panel stays hidden.
    EXPECT_TRUE(form.abortButton()->isVisible());
    EXPECT_FALSE(form.closeButton()->isVisible());
    EXPECT_FALSE(form.resultPanel()->isVisible());
    // waitFinished blocks until the routine ends; processEvents then delivers its result to the
    // form.
    ASSERT_TRUE(h.waitFinished());
    QApplication::processEvents();

    EXPECT_EQ(h.routing->state(), c.state);
    EXPECT_TRUE(form.resultPanel()->isVisible());
    EXPECT_FALSE(form.abortButton()->isVisible());
    EXPECT_TRUE(form.closeButton()->isVisible());
    EXPECT_EQ(form.linkText(), c.link);
    EXPECT_EQ(form.resultIsGood(), c.green);
    if (c.green) {
      EXPECT_EQ(form.progressBar()->value(), 100);
    }
    // Dark green (0,128,0) marks a good result and red a bad one; the text must show in one colour
    // and not at all in the other.
    const QColor shown = c.green ? QColor(0, 128, 0) : QColor(Qt::red);
    const QColor other = c.green ? QColor(Qt::red) : QColor(0, 128, 0);
    EXPECT_GT(pixelsNear(form.resultLabel(), shown), 20);
    EXPECT_EQ(pixelsNear(form.resultLabel(), other), 0);

    urls.opened.clear();
    // Emitting linkActivated by hand stands for a click on the link.
    emit form.linkLabel()->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl(c.opens)});
    form.closeButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.AlreadyActivated);
  }
  qunsetenv("QV_HELP_URL");
}

TEST(RoutingForm, AbortEndsWithAbortedAndTheWindowWaitsForABackgroundRun) {
  World world;
  world.gateOpen = false;
  world.visibleAfterMapping = false;
  RoutingHarness h(world.calls(), 50);
  // A background run holds the routine: the window's run follows it.
  ASSERT_TRUE(h.routing->run(false));
  TRoutingForm form(*h.routing);
  form.show();
  // The window's own run has to wait, so the step label still shows the first step.
  EXPECT_EQ(form.stepLabel()->text(), QStringLiteral("Current step:\nChecking Internet connection..."));
  world.gateOpen = true;
  // Opening the gate lets the background run finish as the first recorded result.
  ASSERT_TRUE(h.waitFinished(1));
  // Now the window's own run; abort it at its first visibility step.
  ASSERT_TRUE(waitUntil([&] { return form.progressBar()->value() == 20; }));
  EXPECT_TRUE(form.stepLabel()->text().contains(
      QStringLiteral("Checking the visibility of your external port on the Web...")));
  form.abortButton()->click();
  // Aborted is set by the click itself, before the run has ended.
  EXPECT_TRUE(form.Aborted);
  ASSERT_TRUE(h.waitFinished(2));
  QApplication::processEvents();
  // Index 1 of the record is the second finished run, which is the window's own run.
  EXPECT_EQ(h.record.finished.value(1), WebRouting::kAborted);
  EXPECT_EQ(form.resultLabel()->text(), QStringLiteral("Aborted."));
  EXPECT_TRUE(form.resultLabel()->isVisible());
  // An aborted run shows no link.
  EXPECT_TRUE(form.linkText().isEmpty());
  EXPECT_TRUE(form.closeButton()->isVisible());
  EXPECT_FALSE(form.abortButton()->isVisible());
}

TEST(PortDialog, AcceptsOnlyAPortAndKeepsTheDialogOpenOtherwise) {
  QStringList errors;
  // The error box is replaced by a collector, so no modal message box blocks the test; it is reset
  // at the end.
  TWebAccessPortChanger::setErrorBox(
      [&errors](QWidget*, const QString& text) { errors << text; });
  struct Case {
    QString text;
    std::optional<int> port;
  };
  // Rejected inputs are empty text, letters, 0, 65536 and a negative number. Accepted inputs are
  // 8100, 443 with surrounding spaces, and 65535.
  const Case cases[] = {
      {QString(), std::nullopt},       {QStringLiteral("abc"), std::nullopt},
      {QStringLiteral("0"), std::nullopt}, {QStringLiteral("65536"), std::nullopt},
      {QStringLiteral("-80"), std::nullopt}, {QStringLiteral("8100"), 8100},
      {QStringLiteral(" 443 "), 443},  {QStringLiteral("65535"), 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    errors.clear();
    TWebAccessPortChanger dialog;
    dialog.setPort(8099);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change Port"));
    dialog.portEdit()->setText(c.text);
    dialog.okButton()->click();
    if (c.port) {
      EXPECT_TRUE(errors.isEmpty());
      EXPECT_FALSE(dialog.isVisible());
      // Tag 1 marks an accepted dialog and Tag 0 one that is still open or cancelled.
      EXPECT_EQ(dialog.Tag, 1);
      EXPECT_EQ(dialog.acceptedPort(), c.port);
    } else {
      // Each rejected input gives exactly one message and leaves the dialog open.
      EXPECT_EQ(errors, QStringList{QStringLiteral("Incorrect numeric value. Please correct.")});
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(dialog.Tag, 0);
    }
  }

  // "Default" puts 8099 in; Cancel gives nothing; ask() returns what OK accepted.
  TWebAccessPortChanger dialog;
  dialog.setPort(1234);
  dialog.show();
  // Default replaces the 1234 set above with 8099.
  dialog.defaultButton()->click();
  EXPECT_EQ(dialog.portEdit()->text(), QStringLiteral("8099"));
  dialog.cancelButton()->click();
  EXPECT_EQ(dialog.Tag, 0);

  // A zero-delay timer fires inside the modal loop that ask() runs, so the dialog is the active
  // modal widget. ASSERT_NE there only leaves the lambda.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TWebAccessPortChanger*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->portEdit()->text(), QStringLiteral("8099"));
    d->portEdit()->setText(QStringLiteral("8100"));
    d->okButton()->click();
  });
  // ask() returns the port that OK accepted.
  EXPECT_EQ(TWebAccessPortChanger::ask(8099, nullptr), std::optional<int>(8100));
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TWebAccessPortChanger*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->cancelButton()->click();
  });
  // Cancel makes ask() return nullopt.
  EXPECT_EQ(TWebAccessPortChanger::ask(8099, nullptr), std::nullopt);
  TWebAccessPortChanger::setErrorBox({});
}

TEST(PortDialog, SettingsPageChangeTellsTheUserWhenTheServerCannotTakeThePort) {
  World world;
  RoutingHarness h(world.calls());
  // The fake server runs but refuses port 8100.
  h.server.running = true;
  h.server.refusedPorts = {8100};
  qv::WebRoutingAccess access(*h.routing);
  QStringList errors;
  access.setErrorBox([&errors](QWidget*, const QString& text) { errors << text; });
  // The port question is replaced so that it answers 8100 without showing the dialog.
  access.setPortQuestion([](int, QWidget*) { return std::optional<int>(8100); });
  // The new port is returned, applied and stored once, even though the server refuses it; the
  // refusal is reported as one message.
  EXPECT_EQ(access.changePort(nullptr, 8099, false), std::optional<int>(8100));
  EXPECT_EQ(h.port, 8100);
  EXPECT_EQ(h.storedPorts, QList<int>{8100});
  EXPECT_EQ(errors, QStringList{QStringLiteral("The web server could not start on port 8100.")});
  // The same port again changes nothing.
  access.setPortQuestion([](int, QWidget*) { return std::optional<int>(8100); });
  // Asking for the port already in use returns nullopt and stores nothing more.
  EXPECT_EQ(access.changePort(nullptr, 8100, false), std::nullopt);
  EXPECT_EQ(h.storedPorts, QList<int>{8100});
  EXPECT_EQ(access.statusText(), QStringLiteral("Status: Not configured yet."));
  EXPECT_FALSE(access.statusIsGood());
}
