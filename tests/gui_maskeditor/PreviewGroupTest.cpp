// The dialog's previews: one engine per view, made on first use, and only one preview running.
#include <gtest/gtest.h>

#include <QTest>

#include "FakePreviewEngine.h"
#include "ui/preview/PreviewGroup.h"
#include "ui/preview/PreviewView.h"

using qv::PreviewGroup;
using qv::PreviewSource;
using qv::PreviewView;
using qvtest::FakePreviewEngine;

namespace {

// Builds the group with a factory that names each fake engine by its creation index, so the first
// logs as "0: stop". All engines write to one shared journal, which keeps the order of calls
// across engines.
struct Fixture {
  std::shared_ptr<QStringList> journal = std::make_shared<QStringList>();
  // The group receives each engine's ownership; these pointers are only for comparison and
  // inspection.
  std::vector<FakePreviewEngine*> made;
  // What the next engines do when started; consumed in order, then Picture.
  std::vector<FakePreviewEngine::Start> behaviours;
  std::unique_ptr<PreviewGroup> group = std::make_unique<PreviewGroup>([this] {
    auto engine = std::make_unique<FakePreviewEngine>(QString::number(made.size()), journal);
    engine->picture = QImage(64, 48, QImage::Format_RGB32);
    engine->picture.fill(Qt::blue);
    // The front behaviour is removed once used, so each entry applies to exactly one engine.
    if (!behaviours.empty()) {
      engine->startBehaviour = behaviours.front();
      behaviours.erase(behaviours.begin());
    }
    made.push_back(engine.get());
    return std::unique_ptr<qv::CameraEngine>(std::move(engine));
  });
};

// A network source with only its address set; an empty address is one of the cases the group
// refuses.
PreviewSource network(const QString& url) {
  PreviewSource s;
  s.kind = PreviewSource::Kind::Network;
  s.connection.url = url;
  return s;
}

// A webcam source given by device name; sizeIndex defaults to 0.
PreviewSource webcam(const QString& name, int size = 0) {
  PreviewSource s;
  s.kind = PreviewSource::Kind::Webcam;
  s.deviceName = name;
  s.sizeIndex = size;
  return s;
}

// Reads the pixel at the view's centre from a grab of the view.
QColor centreOf(PreviewView& view) {
  return view.grab().toImage().pixelColor(view.width() / 2, view.height() / 2);
}

TEST(PreviewGroup, StartingAnotherPreviewStopsTheFirstBeforeOpening) {
  Fixture f;
  PreviewView a, b;
  for (PreviewView* v : {&a, &b}) {
    v->resize(160, 120);
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
  }
  ASSERT_TRUE(f.group->start(&a, webcam(QStringLiteral("cam0"), 2)));
  ASSERT_EQ(f.made.size(), 1u);
  EXPECT_EQ(a.engine(), f.made[0]);
  // The size index given in the source reaches the new engine.
  EXPECT_EQ(f.made[0]->sizeIndex, 2);
  EXPECT_TRUE(f.group->isRunning(&a));
  EXPECT_EQ(centreOf(a), QColor(Qt::blue));

  f.journal->clear();
  ASSERT_TRUE(f.group->start(&b, webcam(QStringLiteral("cam0"))));
  ASSERT_EQ(f.made.size(), 2u);
  // The webcam is let go by the first engine before the second opens it.
  const qsizetype stopA = f.journal->indexOf(QStringLiteral("0: stop"));
  const qsizetype openB = f.journal->indexOf(QStringLiteral("1: device cam0"));
  const qsizetype startB = f.journal->indexOf(QStringLiteral("1: start"));
  // indexOf gives -1 for a missing entry, so this assertion makes sure the stop was logged before
  // the order checks compare indices.
  ASSERT_GE(stopA, 0) << f.journal->join(u'\n').toStdString();
  EXPECT_LT(stopA, openB);
  EXPECT_LT(openB, startB);
  EXPECT_FALSE(f.group->isRunning(&a));
  EXPECT_TRUE(f.group->isRunning(&b));
  // A stopped view shows black.
  EXPECT_EQ(centreOf(a), QColor(Qt::black));
  EXPECT_EQ(centreOf(b), QColor(Qt::blue));

  // Back to the first: its engine is reused, not made again.
  ASSERT_TRUE(f.group->start(&a, network(QStringLiteral("http://10.0.0.2/video"))));
  EXPECT_EQ(f.made.size(), 2u);
  EXPECT_EQ(f.group->engineOf(&a), f.made[0]);
  EXPECT_EQ(f.made[0]->connection.url, QStringLiteral("http://10.0.0.2/video"));
  EXPECT_FALSE(f.group->isRunning(&b));
  EXPECT_TRUE(f.group->isRunning(&a));
}

TEST(PreviewGroup, RestartingAViewStopsItsSessionSoTheNewSourceIsOpened) {
  Fixture f;
  PreviewView a;
  qv::VideoProcessingSettings turned;
  turned.rotation = 1;
  ASSERT_TRUE(f.group->start(&a, network(QStringLiteral("rtsp://one"))));
  f.journal->clear();
  ASSERT_TRUE(f.group->start(&a, network(QStringLiteral("rtsp://two")), turned));
  // Restarting a view reuses its engine "0": the old session stops first, then the new address and
  // processing are set, and then it starts.
  EXPECT_EQ(*f.journal,
            (QStringList{QStringLiteral("0: stop"), QStringLiteral("0: network rtsp://two"),
                         QStringLiteral("0: processing"), QStringLiteral("0: start")}));
  EXPECT_EQ(f.made[0]->processing.rotation, 1);
}

TEST(PreviewGroup, NothingToOpenReturnsFalseAndLeavesThePreviewDown) {
  struct Case {
    const char* name;
    PreviewSource source;
    FakePreviewEngine::Start behaviour;
    bool startCalled;
  };
  // The first three sources fail before the engine is started; the last reaches start and the fake
  // engine refuses.
  const Case cases[] = {
      {"empty_address", network(QString()), FakePreviewEngine::Start::Picture, false},
      {"no_device_name", webcam(QString()), FakePreviewEngine::Start::Picture, false},
      {"device_gone", webcam(QStringLiteral("unplugged")), FakePreviewEngine::Start::Picture,
       false},
      {"engine_refuses", network(QStringLiteral("rtsp://x")), FakePreviewEngine::Start::Refuse,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    PreviewView other, view;
    // Another preview runs first, so its engine is "0" and the new view's engine is "1".
    ASSERT_TRUE(f.group->start(&other, network(QStringLiteral("rtsp://other"))));
    f.behaviours = {c.behaviour};
    f.journal->clear();
    EXPECT_FALSE(f.group->start(&view, c.source));
    EXPECT_FALSE(f.group->isRunning(&view));
    EXPECT_EQ(f.journal->contains(QStringLiteral("1: start")), c.startCalled);
    // Whatever ran before has let go of its source all the same.
    EXPECT_FALSE(f.group->isRunning(&other));
    EXPECT_TRUE(view.pictureSize().isEmpty());
  }
}

TEST(PreviewGroup, AStalledOrLostPreviewIsReportedTruthfully) {
  Fixture f;
  PreviewView a;
  f.behaviours = {FakePreviewEngine::Start::Stall};
  // Opening does not wait: a camera that never answers still returns at once, "connecting".
  ASSERT_TRUE(f.group->start(&a, network(QStringLiteral("rtsp://silent"))));
  EXPECT_TRUE(f.group->isRunning(&a));
  EXPECT_TRUE(a.pictureSize().isEmpty());
  // Once the engine loses its source, the group reports the view as not running.
  f.made[0]->loseSource();
  EXPECT_FALSE(f.group->isRunning(&a));
}

TEST(PreviewGroup, DestroyingTheGroupStopsEveryPreviewAndDetachesTheViews) {
  Fixture f;
  PreviewView a, b;
  ASSERT_TRUE(f.group->start(&a, network(QStringLiteral("rtsp://a"))));
  f.behaviours = {FakePreviewEngine::Start::Stall};
  ASSERT_TRUE(f.group->start(&b, network(QStringLiteral("rtsp://b"))));
  f.journal->clear();
  // Engine 1, still stalled, has to be stopped before it is destroyed; engine 0 only has to be
  // destroyed.
  f.group.reset();
  EXPECT_TRUE(f.journal->contains(QStringLiteral("1: stop")));
  EXPECT_LT(f.journal->indexOf(QStringLiteral("1: stop")),
            f.journal->indexOf(QStringLiteral("1: destroyed")));
  EXPECT_TRUE(f.journal->contains(QStringLiteral("0: destroyed")));
  EXPECT_EQ(a.engine(), nullptr);
  EXPECT_EQ(b.engine(), nullptr);
  a.resize(100, 100);
  // A detached view paints black.
  EXPECT_EQ(a.grab().toImage().pixelColor(50, 50), QColor(Qt::black));
}

TEST(PreviewGroup, AViewGoingAwayTakesItsEngineAlong) {
  Fixture f;
  auto a = std::make_unique<PreviewView>();
  ASSERT_TRUE(f.group->start(a.get(), network(QStringLiteral("rtsp://a"))));
  f.journal->clear();
  // Destroying the view stops its engine and destroys it right away.
  a.reset();
  EXPECT_EQ(*f.journal, (QStringList{QStringLiteral("0: stop"), QStringLiteral("0: destroyed")}));
  f.group->stopAll();  // nothing left to touch
  PreviewView b;
  // The new view gets a new engine, the second one made.
  ASSERT_TRUE(f.group->start(&b, network(QStringLiteral("rtsp://b"))));
  EXPECT_EQ(f.made.size(), 2u);
}

}  // namespace
