#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVKit/MVException.h"
#include "app/features/brushes/canvas/QVCanvasClearPlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasSolidColorPlaybackSnapshot.h"
#include "app/features/brushes/canvas/QVCanvasTextureCopyPlaybackSnapshot.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"
#include "platform/runtime/Injector.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/support/TestSupport.h"

namespace canvasplaybacktest {

// The mask's fill: a clear step of another colour, as a subclass answers it.
class FillStep : public QVCanvasClearPlaybackStep {
    PF_CLASS(FillStep, QVCanvasClearPlaybackStep)
public:
    MVVector4 clearColor() const override { return {1, 1, 1, 1}; }
};

// A step of the canvas's stroke class, as the class registry names it.
class QVCanvasStrokePlaybackStep : public QVPlaybackStep {
    PF_CLASS(QVCanvasStrokePlaybackStep, QVPlaybackStep)
};

}  // namespace canvasplaybacktest

using namespace canvasplaybacktest;

TEST(QVCanvasPlaybackStepTest, AClearReplacesEveryCanvasStepAndNothingElse) {
    auto clear = QVCanvasClearPlaybackStep::initWithColor({0.2f, 0.4f, 0.6f, 0.8f});
    auto fill = std::make_shared<FillStep>();
    auto stroke = std::make_shared<QVCanvasStrokePlaybackStep>();
    auto processor = std::make_shared<QVProcessorInputModelPlaybackStep>();
    struct Case {
        const char* name;
        std::shared_ptr<QVPlaybackStep> asked, other;
        bool replaces;
    };
    const Case cases[] = {
        {"clear of a clear", clear, QVCanvasClearPlaybackStep::initWithColor({0, 0, 0, 1}), true},
        {"clear of a fill", clear, fill, true},
        {"clear of a stroke", clear, stroke, true},
        {"fill of a clear", fill, clear, true},
        {"clear of a processor step", clear, processor, false},
        {"processor step of a clear", processor, clear, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.asked->shouldReplaceStepGoingForward(*c.other), c.replaces) << c.name;
        EXPECT_EQ(c.asked->shouldReplaceStepGoingBackward(*c.other), c.replaces) << c.name;
    }
}

TEST(QVCanvasPlaybackStepTest, AClearCostsNothingAndDescribesItselfInTheLanguageOfTheMoment) {
    auto plain = std::make_shared<QVCanvasClearPlaybackStep>();
    EXPECT_EQ(plain->color().x, 0);
    EXPECT_EQ(plain->color().y, 0);
    EXPECT_EQ(plain->color().z, 0);
    EXPECT_EQ(plain->color().w, 0);
    EXPECT_EQ(plain->playbackCost(), 0);
    auto colored = QVCanvasClearPlaybackStep::initWithColor({0.25f, 0.5f, 0.75f, 1});
    EXPECT_EQ(colored->clearColor().y, 0.5f);
    EXPECT_EQ(std::make_shared<FillStep>()->clearColor().x, 1);
    EXPECT_EQ(colored->playbackCost(), 0);
    EXPECT_EQ(colored->playbackUndoDescription(), std::optional<std::string>("Undo: Clear"));
    EXPECT_EQ(colored->playbackRedoDescription(), std::optional<std::string>("Redo: Clear"));

    qvtest::TemporaryDirectory dir;
    std::filesystem::create_directories(dir.path() / "en.lproj");
    std::ofstream(dir.path() / "en.lproj" / "LocalizableFeatures.strings") << "\"Quarvel.Clear\" = \"Leeren\";\n";
    auto tables = pf::Injector::defaultInjector()->get<QVLocalizationTables>();
    auto previous = tables->featuresTable();
    tables->setFeaturesTable(
        std::make_shared<QVLocalizationTable>(*pf::Bundle::atPath(dir.path()), "LocalizableFeatures"));
    // Asked again, not stored: a stored description does not win either.
    colored->setUndoDescription(std::string("Undo: stale"));
    EXPECT_EQ(colored->playbackUndoDescription(), std::optional<std::string>("Undo: Leeren"));
    EXPECT_EQ(colored->playbackRedoDescription(), std::optional<std::string>("Redo: Leeren"));
    tables->setFeaturesTable(previous);
    EXPECT_EQ(colored->playbackUndoDescription(), std::optional<std::string>("Undo: Clear"));
}

class QVCanvasPlaybackSnapshotTest : public gputest::GPUTest3 {};

TEST_F(QVCanvasPlaybackSnapshotTest, SnapshotsRefuseTheNullColourAndAMissingTextureWhenMadeAndWhenRead) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor({0, 0, 0, 0})->solidColor().w, 0);
    auto partial = QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor({nan, 0.5f, nan, nan});
    EXPECT_EQ(partial->solidColor().y, 0.5f);
    EXPECT_TRUE(std::isnan(partial->solidColor().x));
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [&] { QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor(MVVector4::null()); }),
                    "isNull");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [] { QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(nullptr); }),
                    "texture");

    // Stored forms: whole ones come back as they were, damaged ones are errors.
    auto texture = MVMMTexture::makeWithImage(cv::Mat(3, 4, CV_8UC4, cv::Scalar(10, 20, 30, 40)));
    auto copy = QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(texture);
    auto read = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(
        QVCanvasTextureCopyPlaybackSnapshot::staticClass(), copy->storedDictionary());
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    EXPECT_EQ(std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>(*read)->texture(), texture);
    auto textureless = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(
        QVCanvasTextureCopyPlaybackSnapshot::staticClass(), pf::Dictionary{});
    ASSERT_FALSE(textureless.ok());
    EXPECT_CONTAINS(textureless.error().debugDescription(), "no texture");
    auto solid = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(
        QVCanvasSolidColorPlaybackSnapshot::staticClass(), partial->storedDictionary());
    ASSERT_TRUE(solid.ok()) << solid.error().debugDescription();
    EXPECT_EQ(std::dynamic_pointer_cast<QVCanvasSolidColorPlaybackSnapshot>(*solid)->solidColor().y, 0.5f);
    auto colorless = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(
        QVCanvasSolidColorPlaybackSnapshot::staticClass(),
        pf::Dictionary{{"solidColor", valueWithMVVector4(MVVector4::null())}});
    ASSERT_FALSE(colorless.ok());
    EXPECT_CONTAINS(colorless.error().debugDescription(), "no colour");
}
