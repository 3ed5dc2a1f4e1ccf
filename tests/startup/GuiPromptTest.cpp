#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <functional>

#include "core/startup/Translation.h"
#include "ui/GuiPrompt.h"

namespace {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Answers the next message box that opens with `button`, noting what it looked like.
void answerNextBox(QMessageBox::StandardButton button, SeenBox& seen) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, button, &seen] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
      box->button(button)->click();
      timer->deleteLater();
      return;
    }
  });
  timer->start(10);
}

TEST(GuiPrompt, BoxesHaveTheirKindAndReturnTheAnswer) {
  qv::GuiPrompt prompt;
  const struct {
    const char* name;
    std::function<bool()> call;
    QMessageBox::StandardButton answer;
    bool expected;
    const char* title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  } cases[] = {
      {"error",
       [&] {
         prompt.showError(QStringLiteral("t"));
         return false;
       },
       QMessageBox::Ok, false, "Error", QMessageBox::Critical, QMessageBox::Ok},
      {"warning",
       [&] {
         prompt.warn(QStringLiteral("t"));
         return false;
       },
       QMessageBox::Ok, false, "Warning", QMessageBox::Warning, QMessageBox::Ok},
      {"information",
       [&] {
         prompt.inform(QStringLiteral("t"));
         return false;
       },
       QMessageBox::Ok, false, "Information", QMessageBox::Information, QMessageBox::Ok},
      {"question yes", [&] { return prompt.askYesNo(QStringLiteral("t"), false); },
       QMessageBox::Yes, true, "Confirmation", QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No},
      {"question no", [&] { return prompt.askYesNo(QStringLiteral("t"), true); }, QMessageBox::No,
       false, "Confirmation", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
      {"error question yes", [&] { return prompt.askErrorYesNo(QStringLiteral("t"), false); },
       QMessageBox::Yes, true, "Error", QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeenBox seen;
    answerNextBox(c.answer, seen);
    EXPECT_EQ(c.call(), c.expected);
    EXPECT_EQ(seen.text, QStringLiteral("t"));
    EXPECT_EQ(seen.title, QString::fromLatin1(c.title));
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
  }
}

TEST(GuiPrompt, CaptionsAndButtonsAreTranslated) {
  ASSERT_TRUE(qv::translationTable().loadFromBytes(
      "2\nEnglish\nDeutsch\nen\nde\nConfirmation\nBest\xC3\xA4tigung\nYes\nJa\nNo\nNein\n"));
  qv::setCurrentLanguage(1);
  qv::GuiPrompt prompt;
  QString yesText;
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, &yesText] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        yesText = box->windowTitle() + u'/' + box->button(QMessageBox::Yes)->text() + u'/' +
                  box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
        timer->deleteLater();
        return;
      }
  });
  timer->start(10);
  EXPECT_FALSE(prompt.askYesNo(QStringLiteral("?"), true));
  EXPECT_EQ(yesText, QString::fromUtf8("Bestätigung/Ja/Nein"));
  qv::translationTable().clear();
  qv::setCurrentLanguage(0);
}

TEST(GuiPrompt, QuestionsFromAWorkerThreadAreAskedOnTheGuiThread) {
  qv::GuiPrompt prompt;
  SeenBox seen;
  answerNextBox(QMessageBox::Yes, seen);
  bool answer = false;
  QThread* worker =
      QThread::create([&] { answer = prompt.askYesNo(QStringLiteral("from worker"), false); });
  bool finished = false;
  QObject::connect(worker, &QThread::finished, [&finished] { finished = true; });
  worker->start();
  while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  worker->wait();
  delete worker;
  EXPECT_TRUE(answer);
  EXPECT_EQ(seen.text, QStringLiteral("from worker"));
}

TEST(GuiPrompt, BalloonsNeedAVisibleTrayIcon) {
  qv::GuiPrompt prompt;
  prompt.trayBalloon(QStringLiteral("Quorvex"), QStringLiteral("no tray"));
  EXPECT_EQ(prompt.balloonsShown(), 0);
  {
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    QSystemTrayIcon tray{QIcon(picture)};
    prompt.setTrayIcon(&tray);
    prompt.trayBalloon(QStringLiteral("Quorvex"), QStringLiteral("hidden tray"));
    EXPECT_EQ(prompt.balloonsShown(), 0) << "a hidden tray icon shows no balloon";

    tray.show();
    prompt.trayBalloon(QStringLiteral("ALARM!!!"), QStringLiteral("Motion on Yard"));
    EXPECT_EQ(prompt.balloonsShown(), 1);
    EXPECT_EQ(prompt.lastBalloon().title, QStringLiteral("ALARM!!!"));
    EXPECT_EQ(prompt.lastBalloon().text, QStringLiteral("Motion on Yard"));

    // From a worker thread the balloon is handed to the GUI thread, not shown from there.
    QThread* worker = QThread::create(
        [&] { prompt.trayBalloon(QStringLiteral("ALARM!!!"), QStringLiteral("from worker")); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(prompt.balloonsShown(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.balloonsShown(), 2);
    EXPECT_EQ(prompt.lastBalloon().text, QStringLiteral("from worker"));

    tray.hide();
    prompt.trayBalloon(QStringLiteral("ALARM!!!"), QStringLiteral("hidden again"));
    EXPECT_EQ(prompt.balloonsShown(), 2);
  }
  // The tray icon is gone: the prompt must not use the dangling pointer.
  prompt.trayBalloon(QStringLiteral("Quorvex"), QStringLiteral("after tray"));
  EXPECT_EQ(prompt.balloonsShown(), 2);
  EXPECT_EQ(prompt.lastBalloon().text, QStringLiteral("from worker"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
