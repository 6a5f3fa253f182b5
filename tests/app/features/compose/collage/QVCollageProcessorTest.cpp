#include "app/features/compose/collage/QVCollageProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRotatedRect.h"
#include "MVKit/MVTransformers.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/features/compose/MixerTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace collage_processor_tests {

using mixertest::HeldAsset;

constexpr double kDimension = 256;

cv::Mat rgbaPhoto(cv::Size size, const char* name = "photos/building.jpg") {
    cv::Mat bgr = cv::imread(qvtest::fixturePath(name).string());
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    cv::resize(rgba, rgba, size, 0, 0, cv::INTER_AREA);
    return rgba;
}

// A grid of rows × columns rectangles in the unit square, read from JSON as the feature model's are.
std::shared_ptr<QVCollageGridModel> gridOf(int rows, int columns) {
    std::ostringstream json;
    json << R"({"internalQuads": [)";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double x0 = double(c) / columns, x1 = double(c + 1) / columns;
            const double y0 = double(r) / rows, y1 = double(r + 1) / rows;
            json << (r || c ? "," : "") << "{\"v0\": \"(" << x0 << ", " << y0 << ")\", \"v1\": \"(" << x1 << ", " << y0
                 << ")\", \"v2\": \"(" << x1 << ", " << y1 << ")\", \"v3\": \"(" << x0 << ", " << y1 << ")\"}";
        }
    json << "]}";
    auto value = pf::Json::parse(json.str());
    EXPECT_TRUE(value);
    auto grid = pf::JsonModelAdapter::modelFromJson<QVCollageGridModel>(*value);
    EXPECT_TRUE(grid) << grid.error().debugDescription();
    return *grid;
}

class QVCollageProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        MVTransformers::registerTransformers();
        pf::registerClasses<QVQuad, QVCollageGridModel>();
        input = MVTexture::textureWithImage(rgbaPhoto({64, 48}));
        processor = std::make_shared<QVCollageProcessor>(input, kDimension);
    }

    std::shared_ptr<QVCollageImageModel> cell(std::size_t index) const { return processor->cells().at(index); }

    // Puts a photo of the size into the cell, selecting it.
    void fill(std::size_t index, cv::Size size, std::shared_ptr<pf::Object> asset = nullptr) {
        processor->setSelectedImageModel(cell(index));
        processor->replaceSelectedImageTexture(MVTexture::textureWithImage(rgbaPhoto(size)), std::move(asset));
    }

    std::shared_ptr<MVTexture> input;
    std::shared_ptr<QVCollageProcessor> processor;
};

// Collage sizes from the aspect ratio, the inverse flag and the long side, as the table of the
// sizes gives them; the default grid is the two halves with the first selected.
TEST_F(QVCollageProcessorTest, CollageSizesAndTheDefaultGrid) {
    ASSERT_EQ(processor->numberOfCollageImages(), 2u);
    EXPECT_EQ(processor->selectedImageModel(), cell(0));
    EXPECT_EQ(cell(0)->containingQuad()->boundingRect(), pf::Rect::make(0, 0, 128, 256));
    EXPECT_EQ(cell(1)->containingQuad()->boundingRect(), pf::Rect::make(128, 0, 128, 256));
    EXPECT_EQ(processor->objectsPool().size(), QVCollageProcessor::kMaxNumberOfCollageImages);

    struct Case {
        QVAspectRatio ratio;
        bool inverse;
        double dimension;
        pf::Size size;
    };
    const Case cases[] = {
        {QVAspectRatio(QVAspectRatio1x1), false, 1024, {1024, 1024}},
        {QVAspectRatio(QVAspectRatio4x3), false, 1024, {1024, 768}},
        {QVAspectRatio(QVAspectRatio4x3), true, 1024, {768, 1024}},
        {QVAspectRatio(QVAspectRatio235x1), false, 1000, {1000, 426}},
    };
    for (const auto& c : cases) {
        auto sized = std::make_shared<QVCollageProcessor>(input, c.dimension);
        sized->setAspectRatio(c.ratio);
        sized->setInverseRatio(c.inverse);
        EXPECT_EQ(sized->calculateCollageSizeWithAspectRatio(), c.size) << c.ratio.value() << c.inverse;
    }

    // A 4:3 collage squeezes the square layout along its short side; the output follows.
    processor->setAspectRatio(QVAspectRatio(QVAspectRatio4x3));
    processor->process();
    EXPECT_EQ(processor->outputTexture()->size(), cv::Size2d(256, 192));
    EXPECT_EQ(cell(1)->containingQuad()->boundingRect(), pf::Rect::make(128, 0, 128, 192));

    // Fifteen cells at most.
    processor->setGrid(gridOf(3, 5));
    EXPECT_EQ(processor->numberOfCollageImages(), 15u);
}

// Grids and pattern names arrive from the feature's shipped model and from stored settings (undo
// steps, presets, projects). One that the collage cannot draw is refused where it is set, with a
// logged error naming it, and the collage keeps what it had and still draws; a stored model with
// any refused key changes nothing at all.
TEST_F(QVCollageProcessorTest, GridsPatternsAndStoredSettingsThatCannotBeDrawnAreRefused) {
    processor->setGrid(gridOf(1, 3));
    processor->setPatternModelName("QVFramePatternDots");
    processor->setSeparatorWidth(0.3);
    processor->process();
    const auto grid = processor->grid();
    const pf::Dictionary good = processor->inputModel();
    auto& log = CapturingLogTarget::shared();
    auto expectKept = [&](const std::string& what, const std::string& logged) {
        SCOPED_TRACE(what);
        EXPECT_EQ(processor->grid(), grid);
        EXPECT_EQ(processor->numberOfCollageImages(), 3u);
        EXPECT_EQ(processor->patternModelName(), "QVFramePatternDots");
        EXPECT_EQ(processor->inputModel(), good);
        ASSERT_FALSE(log.lines().empty());
        EXPECT_CONTAINS(log.lines().back(), logged);
        EXPECT_NO_THROW(processor->process());
        log.clear();
    };

    // Set by the application.
    const struct {
        const char* what;
        std::shared_ptr<QVCollageGridModel> grid;
        const char* logged;
    } grids[] = {{"no grid", nullptr, "The collage grid is missing"},
                 {"no cells", gridOf(0, 0), "The collage grid has no cells"},
                 {"sixteen cells", gridOf(4, 4), "has 16 cells, more than the 15"}};
    for (const auto& g : grids) {
        EXPECT_NO_THROW(processor->setGrid(g.grid));
        expectKept(g.what, g.logged);
    }
    // Set by key, as a stored input model or a preset sets it: the refusal is the answer.
    for (const auto& g : grids) {
        if (!g.grid) continue;
        const pf::Status set = processor->setValueForKey(pf::Value(std::static_pointer_cast<pf::Object>(g.grid)), "grid");
        ASSERT_FALSE(set.ok()) << g.what;
        EXPECT_CONTAINS(qv_errorCauseDescription(set.error()), g.logged);
        EXPECT_EQ(processor->grid(), grid) << g.what;
        EXPECT_EQ(processor->inputModel(), good) << g.what;
    }
    for (const char* name : {"", "QVFramePatternRemovedLongAgo"}) {
        EXPECT_NO_THROW(processor->setPatternModelName(name));
        expectKept(std::string("pattern \"") + name + "\"", std::string("unknown pattern \"") + name + "\"");
    }

    // Read back from storage: each damage alone.
    const struct {
        const char* what;
        const char* key;
        pf::Value value;
        const char* logged;
    } stored[] = {
        {"unknown pattern", "patternModelName", pf::Value(std::string("QVFramePatternGone")), "patternModelName"},
        {"empty pattern", "patternModelName", pf::Value(std::string()), "patternModelName"},
        {"grid without cells", "grid", pf::Value(std::static_pointer_cast<pf::Object>(gridOf(0, 0))), "no cells"},
        {"grid of sixteen", "grid", pf::Value(std::static_pointer_cast<pf::Object>(gridOf(4, 4))), "16 cells"},
        {"no grid", "grid", pf::Value::null(), "grid"},
        {"separator too wide", "separatorWidth", pf::Value(1.5), "separatorWidth"},
        {"colour out of range", "color", pf::Value::fromStruct(MVVector3{2, 0, 0}), "color"},
        {"unknown aspect ratio", "aspectRatio", pf::Value::fromStruct(QVAspectRatio(99)), "aspectRatio"},
    };
    for (const auto& c : stored) {
        pf::Dictionary damaged = good;
        damaged.set(pf::Value(c.key), c.value);
        EXPECT_NO_THROW(processor->setInputModel(damaged)) << c.what;
        expectKept(c.what, c.logged);
    }
    pf::Dictionary missing = good;
    missing.remove(pf::Value("gridRotations"));
    EXPECT_NO_THROW(processor->setInputModel(missing));
    expectKept("a key missing", "gridRotations");

    // Good stored settings still apply.
    pf::Dictionary other = good;
    other.set(pf::Value("patternModelName"), pf::Value(std::string("QVFramePatternChecks")));
    other.set(pf::Value("grid"), pf::Value(std::static_pointer_cast<pf::Object>(gridOf(2, 2))));
    processor->setInputModel(other);
    EXPECT_EQ(processor->patternModelName(), "QVFramePatternChecks");
    EXPECT_EQ(processor->numberOfCollageImages(), 4u);
    EXPECT_NO_THROW(processor->process());
}

// Shrinking moves photos forward so the surviving cells keep as many as they can; growing again
// brings parked photos back.
TEST_F(QVCollageProcessorTest, ShrinkingKeepsPhotosAndGrowingBringsThemBack) {
    processor->setGrid(gridOf(2, 2));
    fill(0, {40, 40});
    fill(2, {50, 40});
    fill(3, {60, 40});
    const auto third = cell(2)->imageTexture();
    processor->setGrid(gridOf(1, 2));
    ASSERT_EQ(processor->numberOfCollageImages(), 2u);
    EXPECT_FALSE(cell(0)->isBlank());
    EXPECT_EQ(cell(1)->imageTexture(), third) << "the third photo moved into the second cell";
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(processor->objectsPool()[i], cell(i));
    processor->setGrid(gridOf(2, 2));
    EXPECT_EQ(processor->numberOfNonBlankCollageImages(), 3u) << "the fourth photo was parked in the pool";
}

// Dragging onto a blank cell moves the photo; onto a filled one swaps the two; outside every cell,
// the placement comes back exactly.
TEST_F(QVCollageProcessorTest, SwappingPhotosByDragging) {
    processor->setGrid(gridOf(1, 3));
    fill(0, {80, 60});
    fill(1, {30, 90});
    const auto first = cell(0)->imageTexture(), second = cell(1)->imageTexture();

    cell(1)->setTranslationFromCenter({3.25, -1.5});
    cell(1)->setRotation(0.3);
    const double scaling = cell(1)->scaling() * 1.2;
    cell(1)->setScaling(scaling);
    processor->beginSwitchingPositionOfImage(cell(1), {120, 100});
    EXPECT_TRUE(processor->isInSwitchingPositionsState());
    EXPECT_NEAR(cell(1)->scaling(), kDimension * 0.25 / 90, 1e-12);
    EXPECT_EQ(cell(1)->rotation(), 0);
    processor->process();
    // Dropped outside every cell.
    cell(1)->setTranslationFromCenter({1000, 0});
    processor->endSwitchingPositionOfImage(cell(1));
    EXPECT_FALSE(processor->isInSwitchingPositionsState());
    EXPECT_EQ(cell(1)->translationFromCenter(), (pf::Point{3.25, -1.5}));
    EXPECT_EQ(cell(1)->scaling(), scaling);
    EXPECT_EQ(cell(1)->rotation(), 0.3);

    // Onto the blank third cell.
    processor->beginSwitchingPositionOfImage(cell(1), {128, 100});
    cell(1)->setTranslationFromCenter({85, 0});
    processor->endSwitchingPositionOfImage(cell(1));
    EXPECT_TRUE(cell(1)->isBlank());
    EXPECT_EQ(cell(2)->imageTexture(), second);
    EXPECT_EQ(processor->selectedImageModel(), cell(2));

    // Onto the filled first cell: the two exchange and neither stays switching.
    processor->beginSwitchingPositionOfImage(cell(2), {213, 100});
    cell(2)->setTranslationFromCenter({-170, 0});
    processor->endSwitchingPositionOfImage(cell(2));
    EXPECT_EQ(cell(0)->imageTexture(), second);
    EXPECT_EQ(cell(2)->imageTexture(), first);
    EXPECT_FALSE(cell(0)->isInSwitchingPositionsState());
    EXPECT_FALSE(cell(2)->isInSwitchingPositionsState());
    EXPECT_NO_THROW(processor->process());
}

// A drag frame draws only the dragged photo anew over the framed collage kept from the drag's
// start: after any run of frames, on either path, the picture is the one a single frame at the
// last place draws, and a change under the photo (here the frame colour) still shows.
TEST_F(QVCollageProcessorTest, DragFramesShowWhatOneFrameAtTheLastPlaceShows) {
    auto collage = [&](const std::shared_ptr<QVCollageProcessor>& target) {
        processor = target;
        processor->setGrid(gridOf(1, 3));
        fill(0, {80, 60});
        fill(1, {30, 90});
        fill(2, {70, 70});
        processor->process();
        processor->beginSwitchingPositionOfImage(cell(1), {128, 100});
        return target;
    };
    const auto dragged = collage(std::make_shared<QVCollageProcessor>(input, kDimension));

    const cv::Size screenSize(200, 200);
    auto screen = MVTexture::byteRGBATextureWithSize(cv::Size2d(screenSize));
    auto fbo = MVFbo::fboWithTexture(screen);
    auto onScreen = [&](QVCollageProcessor& target) {
        fbo->bindAndDrawOnScreen([&] {
            target.processToFramebufferWithSize(cv::Size2d(screenSize), cv::Rect2d(0, 0, kDimension, kDimension));
        });
        return screen->image();
    };
    auto frameAt = [&](pf::Point translation, bool toScreen) {
        processor = dragged;
        processor->setSelectedImageTranslationFromCenter(translation);
        if (toScreen) return onScreen(*processor);
        processor->process();
        return processor->outputTexture()->image();
    };
    auto singleFrameAt = [&](pf::Point translation, bool toScreen) {
        const auto fresh = collage(std::make_shared<QVCollageProcessor>(input, kDimension));
        fresh->setColor(dragged->color());
        fresh->setSelectedImageTranslationFromCenter(translation);
        if (toScreen) return onScreen(*fresh);
        fresh->process();
        return fresh->outputTexture()->image();
    };
    const struct {
        pf::Point translation;
        bool toScreen;
        bool recolour;
    } steps[] = {{{0, 0}, false, false},  {{-60, 10}, false, false}, {{-59.5, 12.25}, true, false},
                 {{70, -40}, false, true}, {{75, -41}, true, false},  {{2, 3}, false, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.translation.x << ", " << step.translation.y);
        if (step.recolour) dragged->setColor(MVVector3{0.2f, 0.4f, 0.9f});
        const cv::Mat actual = frameAt(step.translation, step.toScreen);
        const cv::Mat expected = singleFrameAt(step.translation, step.toScreen);
        cv::Mat difference;
        cv::absdiff(actual, expected, difference);
        double largest = 0;
        cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
        EXPECT_EQ(largest, 0);
    }
}

// Loads into the selected cell: a superseded load reports nothing; a failure reports its error,
// changes no cell and leaves the processor ready again (the screen waits on readiness to select
// its first grid); a photo fills the selected cell.
TEST_F(QVCollageProcessorTest, LoadingPhotosIntoTheSelectedCell) {
    mixertest::Completions completions;
    auto first = HeldAsset::named("first"), second = HeldAsset::named("second");
    processor->setSelectedImageAsset(first, nullptr, completions.block());
    EXPECT_FALSE(processor->isReady());
    processor->setSelectedImageAsset(second, nullptr, completions.block());
    first->succeed(0, rgbaPhoto({40, 30}));
    EXPECT_TRUE(completions.calls.empty()) << "the superseded load ends silently";
    EXPECT_TRUE(cell(0)->isBlank());

    second->fail(0, qv_errorWithCode(QVErrorCodeLoadingFailed, "gone"));
    ASSERT_EQ(completions.calls.size(), 1u);
    EXPECT_FALSE(completions.calls[0].success);
    ASSERT_TRUE(completions.calls[0].error);
    EXPECT_EQ(completions.calls[0].error->code(), QVErrorCodeLoadingFailed);
    EXPECT_TRUE(cell(0)->isBlank());
    EXPECT_TRUE(processor->isReady()) << "no load runs any more";

    std::vector<double> progress;
    processor->setSelectedImageAsset(first, [&](double p) { progress.push_back(p); }, completions.block());
    first->requests.back().operation->progress()(0.5);
    first->succeed(first->requests.size() - 1, rgbaPhoto({40, 30}));
    ASSERT_EQ(completions.calls.size(), 2u);
    EXPECT_TRUE(completions.calls[1].success);
    EXPECT_EQ(progress, std::vector<double>{0.5});
    EXPECT_FALSE(cell(0)->isBlank());
    EXPECT_EQ(cell(0)->imageAsset(), first);
    EXPECT_EQ(processor->selectedImageAsset(), first);
    EXPECT_TRUE(processor->isReady());
}

// A large photo in a small cell may be pinched to a third of its aspect-fill scaling, which is
// below the selected scaling's floor: that step keeps the previous scaling and nothing asserts.
TEST_F(QVCollageProcessorTest, APinchBelowTheSelectedFloorKeepsTheScaling) {
    auto small = std::make_shared<QVCollageProcessor>(input, 32);
    small->setSelectedImageModel(small->cells().front());
    small->replaceSelectedImageTexture(MVTexture::byteRGBATextureWithSize(cv::Size2d(1100, 1100)), nullptr);
    auto cell = small->cells().front();
    const double fill = cell->scaling();
    ASSERT_LT(fill / 3, QVCollageProcessor::kMinSelectedImageScaling);

    auto pinched = cell->copy();
    pinched->objectScaled(0.34, {0, 0});
    ASSERT_LT(pinched->scaling(), QVCollageProcessor::kMinSelectedImageScaling);
    EXPECT_NO_THROW(small->objectsHandler()->replaceObject(cell, pinched));
    EXPECT_EQ(small->selectedImageModel(), pinched);
    EXPECT_EQ(pinched->scaling(), fill);
    EXPECT_EQ(small->selectedImageScaling(), fill);
    EXPECT_NO_THROW(small->process());
}

// The full-resolution render gives back every placement exactly, even where multiplying by the
// factor and dividing again would not (3000 / 1024 and a scaling of 0.9254).
TEST_F(QVCollageProcessorTest, TheFullResolutionRenderRestoresPlacementsExactly) {
    auto working = std::make_shared<QVCollageProcessor>(input, 1024);
    auto asset = HeldAsset::named("photo");
    working->setSelectedImageModel(working->cells().front());
    working->replaceSelectedImageTexture(MVTexture::textureWithImage(rgbaPhoto({160, 120})), asset);
    auto cell = working->cells().front();
    const double f = 3000.0 / 1024.0;
    ASSERT_NE(0.9254 * f / f, 0.9254) << "the factor must not survive a round trip for this test";
    cell->setScaling(0.9254);
    cell->setTranslationFromCenter({13.37, -0.9254});
    const auto quad = cell->containingQuad();
    working->process();
    // The outputs the render sets, and whether each was told on the main thread.
    std::vector<cv::Size2d> outputSizes;
    bool toldOffMain = false;
    pf::Observation outputs = qv_observe(*working, "outputTexture", [&](const pf::Value&, const pf::Value& value) {
        toldOffMain = toldOffMain || !pf::RunLoop::isMainThread();
        if (!value.isNull()) outputSizes.push_back(value.objectAs<MVTexture>()->size());
    });

    std::shared_ptr<MVTexture> result;
    const std::size_t requestsBefore = asset->requests.size();
    working->processFullResWithCollageMaxDimension(3000, [&](std::shared_ptr<MVTexture> texture) { result = texture; });
    EXPECT_FALSE(working->isReady());
    // The render goes on over later turns of the run loop, so the screen keeps drawing meanwhile.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return asset->requests.size() > requestsBefore; }, 10))
        << "the photo is loaded again at full size";
    asset->succeed(asset->requests.size() - 1, rgbaPhoto({640, 480}));
    EXPECT_FALSE(result) << "the cell is composed on a later turn than the photo's arrival";
    EXPECT_FALSE(working->isReady());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return result != nullptr; }, 10));
    EXPECT_EQ(result->size(), cv::Size2d(3000, 3000));
    EXPECT_TRUE(working->isReady());
    EXPECT_EQ(outputSizes, (std::vector<cv::Size2d>{{3000, 3000}, {1024, 1024}}))
        << "the full-size output while rendering, then the working one again";
    EXPECT_FALSE(toldOffMain) << "observers of the output are told on the main thread";
    EXPECT_EQ(cell->scaling(), 0.9254);
    EXPECT_EQ(cell->translationFromCenter(), (pf::Point{13.37, -0.9254}));
    EXPECT_EQ(cell->containingQuad(), quad);
    EXPECT_EQ(working->collageMaxDimension(), 1024);
    EXPECT_TRUE(working->shouldUpdateGrid());
    // The next ordinary pass keeps the placement (the quads are the working ones again).
    working->process();
    EXPECT_EQ(cell->scaling(), 0.9254);
    EXPECT_EQ(working->outputTexture()->size(), cv::Size2d(1024, 1024));
    // The held asset keeps its requests' handlers, which hold the render's cells and textures.
    asset->requests.clear();
}

// Accepting without a larger limit gives what the full-resolution render gives at the same size,
// a running drag aborted. A cell without a photo looks the same everywhere a user meets it: in a
// still frame drawn to the screen, in every drag frame, after a drop has emptied another cell and
// in the accepted and full-resolution results: the frame colour, opaque, over the whole cell.
TEST_F(QVCollageProcessorTest, AnEmptyCellLooksTheSameOnScreenDuringADragAndWhenAccepted) {
    processor->setGrid(gridOf(1, 3));
    auto asset = HeldAsset::named("photo");
    const cv::Mat photo = rgbaPhoto({120, 90});
    processor->setSelectedImageModel(cell(0));
    processor->replaceSelectedImageTexture(MVTexture::textureWithImage(photo), asset);
    processor->setColor({0.9f, 0.2f, 0.1f});
    processor->process();
    const cv::Size size(processor->outputTexture()->size());
    auto screen = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    auto fbo = MVFbo::fboWithTexture(screen);
    auto screenFrame = [&] {
        fbo->bindAndDrawOnScreen([&] {
            processor->processToFramebufferWithSize(cv::Size2d(size), cv::Rect2d(0, 0, size.width, size.height));
        });
        return screen->image();
    };
    // Inside the third cell, clear of the separators and of the dragged photo.
    const cv::Rect emptyCell(int(0.72 * size.width), int(0.15 * size.height), int(0.2 * size.width),
                             int(0.7 * size.height));
    const cv::Mat frameColour(emptyCell.size(), CV_8UC4, cv::Scalar(230, 51, 26, 255));
    auto largest = [](const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); };

    const cv::Mat still = screenFrame();
    EXPECT_LE(largest(still(emptyCell), frameColour), 1) << "a still screen frame";
    processor->beginSwitchingPositionOfImage(cell(0), {60, 128});
    for (const double x : {40.0, 90.0}) {
        cell(0)->setTranslationFromCenter({x, 0});
        processor->process();
        EXPECT_LE(largest(processor->outputTexture()->image()(emptyCell), frameColour), 1) << "a drag frame at " << x;
        cell(0)->setTranslationFromCenter({x + 5, 3});
        EXPECT_LE(largest(screenFrame()(emptyCell), frameColour), 1) << "a drag frame on screen at " << x;
    }
    const cv::Mat accepted = processor->finalOutputTexture()->image();
    EXPECT_FALSE(processor->isInSwitchingPositionsState());
    EXPECT_LE(largest(accepted(emptyCell), frameColour), 1) << "the accepted result";
    std::shared_ptr<MVTexture> fullResolution;
    const std::size_t requestsBefore = asset->requests.size();
    processor->processFullResWithCollageMaxDimension(kDimension,
                                                     [&](std::shared_ptr<MVTexture> t) { fullResolution = t; });
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return asset->requests.size() > requestsBefore; }, 10));
    asset->succeed(asset->requests.size() - 1, photo);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return fullResolution != nullptr; }, 10));
    EXPECT_LE(largest(accepted, fullResolution->image()), 1);

    // Dropped on the middle cell: the first cell is empty now and looks as the third.
    processor->beginSwitchingPositionOfImage(cell(0), {43, 128});
    cell(0)->setTranslationFromCenter({85, 0});
    processor->endSwitchingPositionOfImage(cell(0));
    ASSERT_TRUE(cell(0)->isBlank());
    const cv::Mat afterDrop = screenFrame();
    const cv::Rect firstCell(int(0.08 * size.width), emptyCell.y, emptyCell.width, emptyCell.height);
    EXPECT_LE(largest(afterDrop(firstCell), frameColour), 1) << "the cell the drop emptied";
    EXPECT_LE(largest(afterDrop(emptyCell), frameColour), 1) << "the empty cell after the drop";
    // The held asset keeps its requests' handlers, which hold the render's cells and textures.
    asset->requests.clear();
}

// The full-size render's steps run on the GPU queue's thread with the context lent, so the main
// run loop turns meanwhile; a processor that goes while a step is out waits for it and takes the
// context back, and its completion never comes.
TEST_F(QVCollageProcessorTest, TheFullResolutionStepsRunLentAndAProcessorThatGoesWaitsForThem) {
    processor->setGrid(gridOf(1, 2));
    auto asset = HeldAsset::named("photo");
    fill(0, {120, 90}, asset);
    processor->process();
    const auto context = MVGLContext::currentContext();
    ASSERT_TRUE(context);
    // The queue holds the lent step back, so that it is still out when the processor goes.
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    ASSERT_TRUE(queue);
    const gputest::HeldGPUQueue held(queue);
    bool completed = false;
    const auto workingOutput = processor->outputTexture();
    const auto workingMask = processor->maskTexture();
    processor->processFullResWithCollageMaxDimension(kDimension, [&](std::shared_ptr<MVTexture>) { completed = true; });
    // The masks' step is lent on a later turn; the main thread is free while it is out.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return MVContextLoan::isContextLent(*context); }, 10));
    EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle());
    EXPECT_TRUE(MVContextLoan::isContextLent(*context));
    // The full-size textures are made by that step, not on the main thread before it.
    EXPECT_EQ(processor->outputTexture().get(), workingOutput.get());
    EXPECT_EQ(processor->maskTexture().get(), workingMask.get());
    processor.reset();
    EXPECT_FALSE(MVContextLoan::isContextLent(*context));
    EXPECT_EQ(MVGLContext::currentContext(), context);
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_FALSE(completed);
    // The context draws again on this thread.
    auto texture = MVTexture::textureWithImage(rgbaPhoto({16, 16}));
    EXPECT_EQ(texture->image().cols, 16);
    asset->requests.clear();
}

// The full-size photo reaches the render as the decoder gives it: stored turned, with
// transparency, unpremultiplied. The render shows it upright and premultiplied, as a cell whose
// texture was made from those pixels by hand; a cell still showing its working texture (a flat
// colour here) would not pass.
TEST_F(QVCollageProcessorTest, TheFullResolutionRenderShowsTheDecodedPhotoUprightAndPremultiplied) {
    processor->setGrid(gridOf(1, 2));
    cv::Mat upright = rgbaPhoto({120, 90});
    for (int y = 0; y < upright.rows; ++y)
        for (int x = 0; x < upright.cols; ++x) upright.at<cv::Vec4b>(y, x)[3] = cv::saturate_cast<std::uint8_t>(40 + x * 2);
    cv::Mat premultiplied = upright.clone();
    premultiplied.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
        for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<std::uint8_t>(std::lround(p[c] * p[3] / 255.0));
    });
    // Stored a quarter turn counter-clockwise from upright: shown after turning it clockwise.
    cv::Mat stored;
    cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
    auto decoded = pf::Image::withMat(stored, 1, pf::ImageOrientation::Right).value();

    auto reference = std::make_shared<QVCollageProcessor>(input, kDimension);
    reference->setGrid(gridOf(1, 2));
    reference->setSelectedImageModel(reference->cells().front());
    reference->replaceSelectedImageTexture(MVTexture::textureWithImage(premultiplied), nullptr);
    const cv::Mat expected = reference->finalOutputTexture()->image();

    auto asset = HeldAsset::named("photo");
    processor->setSelectedImageModel(cell(0));
    processor->replaceSelectedImageTexture(
        MVTexture::textureWithImage(cv::Mat(upright.size(), CV_8UC4, cv::Scalar(0, 255, 0, 255))), asset);
    processor->process();
    std::shared_ptr<MVTexture> result;
    const std::size_t requestsBefore = asset->requests.size();
    processor->processFullResWithCollageMaxDimension(kDimension, [&](std::shared_ptr<MVTexture> t) { result = t; });
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return asset->requests.size() > requestsBefore; }, 10));
    asset->requests.back().success(decoded, nullptr);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return result != nullptr; }, 10));
    cv::Mat diff;
    cv::absdiff(expected, result->image(), diff);
    EXPECT_LE(cv::norm(diff, cv::NORM_INF), 1);
    asset->requests.clear();
}

// One photo in the first cell of a collage of real photographs: inside the cell, away from its
// edges, the output is cv::warpAffine of the photo by the cell's rotated rectangle, masked with
// cv::inRange on the cell map; the separators and the blank cell show the frame colour.
TEST_F(QVCollageProcessorTest, ASingleCellMatchesWarpAffineMaskedByTheCellMap) {
    const cv::Mat photo = rgbaPhoto({160, 120});
    fill(0, {160, 120});
    cell(0)->setRotation(0.2);
    cell(0)->setTranslationFromCenter({6, -10});
    cell(0)->setScaling(cell(0)->scaling() * 1.1);
    processor->setSelectedImageModel(cell(0));
    processor->setColor({0, 0, 1});
    processor->process();

    const cv::Mat actual = processor->outputTexture()->image();
    const cv::Mat map = processor->collageMaskProcessor()->mappingTexture()->image();
    const cv::Mat separators = processor->maskTexture()->image();
    const auto c = cell(0);
    const pf::Point origin = processor->originForImageModel(*c);
    auto rect = MVRotatedRect::rectWithSize({160, 120}, {origin.x + 6, origin.y - 10}, c->scaling(), 0.2);
    const cv::Point2f src[3] = {{0, 0}, {160, 0}, {0, 120}};
    const cv::Point2f dst[3] = {{float(rect->v0().x), float(rect->v0().y)},
                                {float(rect->v1().x), float(rect->v1().y)},
                                {float(rect->v3().x), float(rect->v3().y)}};
    cv::Mat m = cv::getAffineTransform(src, dst);
    for (int r = 0; r < 2; ++r) m.at<double>(r, 2) += 0.5 * (m.at<double>(r, 0) + m.at<double>(r, 1)) - 0.5;
    cv::Mat placed;
    cv::warpAffine(photo, placed, m, actual.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 255));

    cv::Mat inCell, photoArea;
    cv::inRange(map, cv::Scalar(0), cv::Scalar(0), inCell);
    cv::inRange(separators, cv::Scalar(0), cv::Scalar(0), photoArea);
    cv::Mat compared = inCell & photoArea;
    cv::erode(compared, compared, cv::Mat(), {-1, -1}, 3);
    // Away from the photo's own outline, where both sides antialias differently.
    cv::Mat outline = cv::Mat::zeros(actual.size(), CV_8UC1);
    std::vector<cv::Point> corners{{int(rect->v0().x), int(rect->v0().y)}, {int(rect->v1().x), int(rect->v1().y)},
                                   {int(rect->v2().x), int(rect->v2().y)}, {int(rect->v3().x), int(rect->v3().y)}};
    cv::polylines(outline, std::vector<std::vector<cv::Point>>{corners}, true, cv::Scalar(255), 1);
    cv::dilate(outline, outline, cv::Mat(), {-1, -1}, 2);
    compared.setTo(0, outline);
    ASSERT_GT(cv::countNonZero(compared), 10000);
    cv::Mat diff;
    cv::absdiff(actual, placed, diff);
    diff.setTo(cv::Scalar::all(0), ~compared);
    EXPECT_LE(cv::norm(diff, cv::NORM_INF), 8);

    // The second cell is blank: outside the tool category it is the frame colour at full strength.
    EXPECT_EQ(actual.at<cv::Vec4b>(128, 192), cv::Vec4b(0, 0, 255, 255));
}

// The cells are composed one after the other, each over its own bounds only: every cell's pixels
// (by the cell map) show its photo to the cell's very edge, as the cell composed alone shows it,
// and no later cell disturbs an earlier one; a moved photo redraws its cell alone.
TEST_F(QVCollageProcessorTest, EveryCellIsComposedToItsEdgeAndKeptByTheOthers) {
    const MVVector4 magenta{1, 0, 1, 1};
    const cv::Vec4b background(255, 0, 255, 255);
    const struct {
        cv::Size photo;
        pf::Point translation;
        double rotation;
    } cells[] = {{{80, 60}, {3, -2}, 0.0}, {{30, 90}, {0, 0}, 0.1}, {{70, 70}, {-4, 5}, -0.05}};
    auto compose = [&](const std::shared_ptr<QVCollageProcessor>& target, int only) {
        processor = target;
        processor->setBackgroundColor(magenta);
        processor->setGrid(gridOf(1, 3));
        for (int i = 0; i < 3; ++i) {
            if (only >= 0 && i != only) continue;
            fill(std::size_t(i), cells[i].photo);
            // Enlarged a little, so that the turned photo still covers its whole cell.
            cell(std::size_t(i))->setScaling(cell(std::size_t(i))->scaling() * 1.3);
            cell(std::size_t(i))->setTranslationFromCenter(cells[i].translation);
            cell(std::size_t(i))->setRotation(cells[i].rotation);
        }
        processor->process();
        return processor->collageImagesTexture()->image();
    };
    const cv::Mat all = compose(std::make_shared<QVCollageProcessor>(input, kDimension), -1);
    const auto together = processor;
    const cv::Mat map = together->collageMaskProcessor()->mappingTexture()->image();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const cv::Mat alone = compose(std::make_shared<QVCollageProcessor>(input, kDimension), i);
        cv::Mat inCell;
        cv::inRange(map, cv::Scalar(10 * i), cv::Scalar(10 * i), inCell);
        ASSERT_GT(cv::countNonZero(inCell), 5000);
        cv::Mat isBackground;
        cv::inRange(all, cv::Scalar(background), cv::Scalar(background), isBackground);
        EXPECT_EQ(cv::countNonZero(isBackground & inCell), 0) << "a cell's pixel was left as background";
        cv::Mat difference;
        cv::absdiff(all, alone, difference);
        difference.setTo(cv::Scalar::all(0), ~inCell);
        EXPECT_EQ(cv::norm(difference, cv::NORM_INF), 0);
    }
    cv::Mat outside;
    cv::inRange(map, cv::Scalar(255), cv::Scalar(255), outside);
    cv::Mat backgroundShown;
    cv::inRange(all, cv::Scalar(background), cv::Scalar(background), backgroundShown);
    EXPECT_EQ(cv::countNonZero(backgroundShown & outside), cv::countNonZero(outside));

    // Moving the middle photo redraws its cell and leaves the other two as they were.
    processor = together;
    processor->setSelectedImageModel(cell(1));
    processor->setSelectedImageTranslationFromCenter({6, 9});
    processor->process();
    const cv::Mat moved = processor->collageImagesTexture()->image();
    cv::Mat middle, difference;
    cv::inRange(map, cv::Scalar(10), cv::Scalar(10), middle);
    cv::absdiff(moved, all, difference);
    cv::Mat changed;
    cv::inRange(difference, cv::Scalar::all(0), cv::Scalar::all(0), changed);
    changed = ~changed;
    EXPECT_GT(cv::countNonZero(changed & middle), 1000);
    EXPECT_EQ(cv::countNonZero(changed & ~middle), 0);
}

// The masks are drawn again only when the cells, the blank flags or the separators change: drag
// frames and placement steps draw neither.
TEST_F(QVCollageProcessorTest, MasksAreRedrawnOnlyWhenTheyChange) {
    fill(0, {80, 60});
    processor->process();
    const auto masks = processor->collageMaskProcessor();
    const std::size_t separators = masks->separatorMaskDrawCount(), map = masks->cellMapDrawCount();
    processor->beginSwitchingPositionOfImage(cell(0), {64, 128});
    processor->process();
    const std::size_t dragging = masks->separatorMaskDrawCount();
    EXPECT_EQ(dragging, separators) << "empty cells keep their look while a photo is dragged";
    for (int step = 1; step <= 3; ++step) {
        processor->setSelectedImageTranslationFromCenter({5.0 * step, 2.0 * step});
        processor->process();
    }
    EXPECT_EQ(masks->separatorMaskDrawCount(), dragging);
    processor->abortSwitchingPositionOfImage();
    processor->process();
    const auto rebuilt = processor->collageMaskProcessor();
    processor->setSelectedImageRotation(0.5);
    processor->process();
    const std::size_t afterRotation = rebuilt->separatorMaskDrawCount();
    processor->setSeparatorWidth(0.5);
    processor->process();
    EXPECT_EQ(rebuilt->separatorMaskDrawCount(), afterRotation + 1);
    EXPECT_EQ(rebuilt->cellMapDrawCount(), map);
}

// Selection and the next cell: a blank cell after wrapping around, none when all are filled.
TEST_F(QVCollageProcessorTest, TheNextCellAndSelectionChecks) {
    processor->setGrid(gridOf(1, 3));
    fill(1, {30, 30});
    fill(2, {30, 30});
    processor->updateNextBlankSelectedImageModel();
    EXPECT_EQ(processor->nextSelectedImageModel(), cell(0));
    processor->process();
    EXPECT_EQ(processor->selectedImageModel(), cell(0));
    fill(0, {30, 30});
    processor->updateNextBlankSelectedImageModel();
    EXPECT_EQ(processor->nextSelectedImageModel(), nullptr);
    processor->updateNextNonBlankSelectedImageModel();
    EXPECT_EQ(processor->nextSelectedImageModel(), cell(1));

    EXPECT_THROW(processor->setSelectedImageModel(processor->objectsPool().back()), MVInvalidArgumentException);
    EXPECT_THROW(processor->setSelectedImageScaling(0.001), MVInvalidArgumentException);
    EXPECT_THROW(processor->setSeparatorWidth(1.5), MVInvalidArgumentException);
    EXPECT_THROW(processor->replaceSelectedImageTexture(nullptr, nullptr), MVInvalidArgumentException);
    processor->removeSelectedImageTexture();
    EXPECT_TRUE(cell(0)->isBlank());
    EXPECT_EQ(processor->selectedImageAsset(), nullptr);
}

}  // namespace collage_processor_tests
}  // namespace
