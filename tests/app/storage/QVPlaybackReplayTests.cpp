/*
 * Checks that undo and redo of feature edits give exactly the model and pixels that applying the
 * same edits from scratch would give. Feature wires a Screen (adjust processor) and a Canvas
 * (painted texture) to a QVFeatureUndoBehavior, whose playback engine records steps and takes
 * snapshots; Oracle applies the same actions with no engine, and the two are compared byte for
 * byte. The edit itself is made first and recorded afterwards, since pushing a step does not draw
 * it, while replay goes through playStep or playCustomStep, which draw without recording. Further
 * tests cover transaction nesting, switching recording off, snapshot contents, a process killed in
 * mid-write and a step file lost on disk. Histories live in a temporary folder that the fixture
 * installs as the application root.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVKit/MVException.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/playback/QVFlattenPlaybackStep.h"
#include "app/storage/playback/QVPlaybackMultiProviderSnapshot.h"
#include "app/storage/playback/QVPlaybackMultiProviderStep.h"
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"
#include "app/storage/playback/QVProcessorPlaybackSnapshot.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/storage/undo/QVUndoStackImage.h"
#include "platform/foundation/AppFolders.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace gputest;

namespace {
namespace playback_replay_tests {

// Small enough to replay the whole history after every edit, and not square, so that swapped x and
// y would show. The random rectangles below are drawn from ranges computed from these two values.
constexpr int kWidth = 24, kHeight = 16;

// A small photo-like picture with one transparent pixel, so that stored textures are exact (PNG).
cv::Mat sessionPicture() {
    cv::Mat image(kHeight, kWidth, CV_8UC4);
    // The largest values are 40 + 8 * 23 = 224, 30 + 11 * 15 = 195 and 199 + 20 = 219, so no
    // channel wraps when cast to uchar. A larger picture would need smaller factors.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(40 + 8 * x), static_cast<uchar>(30 + 11 * y),
                                                  static_cast<uchar>((x * y * 5) % 200 + 20), 255);
    // Alpha 0 with black colour keeps the pixel the same whether or not colour is multiplied by
    // alpha.
    image.at<cv::Vec4b>(0, 0) = cv::Vec4b(0, 0, 0, 0);
    return image;
}

// Returns the largest absolute difference over all pixels and channels, so 0 means identical
// images. A different size or type gives 1e9 rather than an exception from cv::norm, and so fails
// a comparison with 0.
double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

// A preset whose model holds values at full intensity. Screen multiplies them by the current
// intensity, so 0.5 at intensity 0.5 becomes 0.25.
struct PresetItem : public pf::Object {
    PF_CLASS(PresetItem, pf::Object)
public:
    std::string identifier;
    pf::Dictionary model;
};

// The feature screen as the processor undo behaviour sees it: an adjust processor whose input is
// the session's image until a flatten gives it an input of its own.
class Screen : public QVProcessorUndoBehaviorDelegate {
public:
    Screen() {
        // At first input and session are the same texture object, and that identity is what
        // isUsingInitialInputTexture tests. The processor is built last because it is constructed
        // from both input and output.
        session = MVTexture::textureWithImage(sessionPicture());
        session->setUsingAlphaChannel(true);  // its transparent corner
        input = session;
        output = MVTexture::textureWithPropertiesOf(*session);
        recreateImageProcessor();
    }

    // A null texture stands for the session's image. The session texture itself is never written:
    // while input still is the session, a real texture first gets a separate input, and a null one
    // needs no work. Once a separate input exists it is kept and filled with the session's pixels,
    // so isUsingInitialInputTexture stays false from then on.
    void replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>& texture) override {
        if (texture) {
            MVParameterAssert(texture->size() == session->size(),
                              "Replacing the input texture with a texture of different dimensions is currently not "
                              "supported");
            // This changes which texture input points to, while the processor was constructed with
            // the earlier one. It reads the new input once recreateImageProcessor has run.
            if (input == session) input = ownInput();
            texture->cloneTo(input);
        } else if (input != session) {
            session->cloneTo(input);
        }
        ++replacements;
    }
    void recreateImageProcessor() override {
        processor = std::make_shared<MVAdjustProcessor>(input, output);
        ++recreations;
    }
    // Drops the preset along with the model, since a preset left active would rebuild its own
    // values at the next intensity change. The preset intensity is left as it was.
    void resetImageProcessor() override {
        processor->resetInputModel();
        activePreset.reset();
        ++resets;
    }
    // Returns null both for an absent identifier and for one that matches no preset; the second
    // happens when a preset was removed after a step had recorded it.
    std::shared_ptr<pf::Object> presetItemWithUniqueIdentifier(const std::optional<std::string>& identifier) override {
        for (const auto& item : presets)
            if (identifier && item->identifier == *identifier) return item;
        return nullptr;
    }
    std::optional<std::string> uniqueIdentifierForPresetItem(const std::shared_ptr<pf::Object>& item) override {
        auto preset = std::dynamic_pointer_cast<PresetItem>(item);
        return preset ? std::optional<std::string>(preset->identifier) : std::nullopt;
    }
    pf::Dictionary imageProcessorInputModel() override { return processor->inputModel(); }
    void setImageProcessorInputModel(const pf::Dictionary& model) override { processor->setInputModel(model); }
    std::shared_ptr<pf::Object> imageProcessorPresetItem() override { return activePreset; }
    void setImageProcessorPresetItem(const std::shared_ptr<pf::Object>& item) override { activePreset = item; }
    double imageProcessorPresetIntensity() override { return intensity; }
    // The preset item has to be set before the intensity, because the model is derived here from
    // whichever preset is active. It starts from the default model, so earlier adjustments not
    // named by the preset are dropped. With no active preset just the number is stored and the
    // model stays as it is.
    void setImageProcessorPresetIntensity(double value) override {
        intensity = value;
        // The preset behaviour derives the input model from the preset and its intensity.
        if (auto preset = std::dynamic_pointer_cast<PresetItem>(activePreset)) {
            pf::Dictionary model = processor->defaultInputModel();
            for (const auto& [key, v] : preset->model) model.set(key, pf::Value(v.doubleValue() * intensity));
            processor->setInputModel(model);
        }
    }
    bool isUsingInitialInputTexture() override { return input == session; }
    std::shared_ptr<MVTexture> imageProcessorInputTexture() override { return input; }
    // Flatten is the one custom step this screen pushes, so any other type is a programming error.
    // Replay calls flatten directly and pushes nothing, so it does not grow the history.
    void playCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        MVAssert(std::dynamic_pointer_cast<QVFlattenPlaybackStep>(step), "Invalid playback step type: %s",
                 step->objectClass().name().c_str());
        flatten();
    }

    // The new texture has the session's properties but not yet its pixels; both callers clone an
    // image into it straight afterwards. The alpha flag is set explicitly so that transparency is
    // treated as in the session.
    std::shared_ptr<MVTexture> ownInput() const {
        auto texture = MVTexture::textureWithPropertiesOf(*session);
        texture->setUsingAlphaChannel(session->usingAlphaChannel());
        return texture;
    }
    // The processed image becomes the processor's input.
    void flatten() {
        // The order matters. The output has to be rendered with the current model before it is
        // copied, and the input has to be detached from the session before it is overwritten. The
        // processor is then rebuilt without carrying the model over, so adjustments already baked
        // into the pixels are not applied a second time.
        processor->process();
        if (input == session) input = ownInput();
        output->cloneTo(input);
        recreateImageProcessor();
    }
    void adjust(double brightness, double contrast) {
        // Reads the whole model and replaces two keys, so other settings survive the adjustment.
        pf::Dictionary model = processor->inputModel();
        model.set("brightness", brightness);
        model.set("contrast", contrast);
        processor->setInputModel(model);
    }
    // Renders before reading, because setting the model does not by itself draw into output.
    cv::Mat result() {
        processor->process();
        return output->image();
    }

    // The session texture is the reference for going back to the start and must keep its pixels.
    // Input is the same object until the first flatten or input replacement, and a separate
    // texture afterwards.
    std::shared_ptr<MVTexture> session, input, output;
    std::shared_ptr<MVAdjustProcessor> processor;
    std::vector<std::shared_ptr<PresetItem>> presets;
    std::shared_ptr<pf::Object> activePreset;
    double intensity = 1;
    int replacements = 0, recreations = 0, resets = 0;
};

// A painted canvas: each step fills a rectangle with one grey level.
class PaintStep : public QVPlaybackStep {
    PF_CLASS(PaintStep, QVPlaybackStep)
public:
    // The square's top left corner and side are in pixels. The level goes to the three colour
    // channels, and the square must lie within the canvas.
    PF_PROPERTY(std::int64_t, x, X, 0)
    PF_PROPERTY(std::int64_t, y, Y, 0)
    PF_PROPERTY(std::int64_t, side, Side, 1)
    PF_PROPERTY(std::int64_t, level, Level, 0)
};

class PaintSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(PaintSnapshot, QVPlaybackSnapshot)
public:
    // Holds a full copy of the canvas, so restoring it needs none of the steps that came before.
    PF_PROPERTY(std::shared_ptr<MVTexture>, canvas, Canvas)
};

class Canvas : public QVUndoProvider {
public:
    Canvas() {
        cv::Mat blank(kHeight, kWidth, CV_8UC4, cv::Scalar(0, 0, 0, 0));
        texture = MVTexture::textureWithImage(blank);
        texture->setUsingAlphaChannel(true);
    }
    void paint(const PaintStep& step) {
        const auto x = static_cast<int>(step.x()), y = static_cast<int>(step.y()), side = static_cast<int>(step.side());
        cv::Mat patch(side, side, CV_8UC4, cv::Scalar::all(static_cast<double>(step.level())));
        // Alpha is 255 whatever the level, so a square painted with level 0 is (0, 0, 0, 255) and
        // still differs from the blank (0, 0, 0, 0). A lost or repeated black step therefore
        // remains visible to the comparison.
        patch.setTo(cv::Scalar(static_cast<double>(step.level()), static_cast<double>(step.level()),
                               static_cast<double>(step.level()), 255));
        texture->loadRect(cv::Rect2d(x, y, side, side), patch);
    }
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override {
        auto snapshot = std::make_shared<PaintSnapshot>();
        // The clone separates the snapshot from the live texture; sharing the pointer would let
        // later painting change the stored state.
        snapshot->setCanvas(texture->clone());
        snapshot->canvas()->setUsingAlphaChannel(texture->usingAlphaChannel());
        return snapshot;
    }
    // A null snapshot means the start of the history, where the canvas was blank. Both branches
    // write into the existing texture object, so holders of that pointer see the restored pixels.
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override {
        if (!snapshot) {
            texture->clearWithColor(MVVector4{0, 0, 0, 0});
            return;
        }
        std::dynamic_pointer_cast<PaintSnapshot>(snapshot)->canvas()->cloneTo(texture);
    }
    // Draws the step without pushing it. Recording here would add steps to the history while it is
    // being replayed.
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        paint(*std::dynamic_pointer_cast<PaintStep>(step));
    }
    std::optional<std::string> playbackProviderName() const override { return std::string("Canvas"); }
    std::string playbackProviderClassName() const override { return "Canvas"; }
    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        // Records a step that the caller has already drawn. With no engine attached the step is
        // dropped silently and the picture keeps the edit.
        if (auto engine = engine_.lock()) (void)engine->pushStep(step, *this);
    }
    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return engine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override { engine_ = engine; }

    std::shared_ptr<MVTexture> texture;

private:
    // Held weakly, so the provider does not keep the engine alive. Once the engine is gone,
    // playbackEngine returns null.
    std::weak_ptr<QVPlaybackEngineProtocol> engine_;
};

// One user action of the random sequences.
struct Action {
    // Adjust uses brightness and contrast, Paint uses the four integers, and Flatten uses no
    // values. The unused fields keep their defaults.
    enum Kind { Adjust, Paint, Flatten } kind;
    double brightness = 0, contrast = 0;
    std::int64_t x = 0, y = 0, side = 1, level = 0;
};

std::shared_ptr<PaintStep> paintStep(const Action& a, double cost) {
    auto step = std::make_shared<PaintStep>();
    step->setX(a.x);
    step->setY(a.y);
    step->setSide(a.side);
    step->setLevel(a.level);
    step->setCost(cost);
    return step;
}

class QVPlaybackReplayTest : public GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // Registers the classes of the steps, snapshots and presets used here before any history
        // is created. A test that brings in further step types registers them itself before using
        // them.
        pf::registerClasses<PaintStep, PaintSnapshot, PresetItem, QVFlattenPlaybackStep, QVPlaybackMultiProviderStep,
                            QVPlaybackMultiProviderSnapshot, QVProcessorInputModelPlaybackStep,
                            QVProcessorPlaybackSnapshot>();
        // Points the application folders into this test's temporary directory, so that playback
        // files of one test are not found by another. TearDown removes the override while the
        // directory still exists, as root is destroyed with the fixture, after TearDown.
        pf::AppFolders::setRootOverride(root.path());
    }
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }

    qvtest::TemporaryDirectory root;
};

// The screen, the canvas and both providers wired as a feature screen wires them.
struct Feature {
    // Screen and canvas exist in every setup, so images can be compared even for a part that
    // records nothing. Without a processor, processorUndo stays null, and then Adjust and Flatten
    // must not be passed to apply.
    Feature(bool withProcessor, bool withCanvas) {
        behavior = QVFeatureUndoBehavior::make();
        if (withProcessor) {
            processorUndo = std::make_shared<QVProcessorUndoBehavior>();
            processorUndo->setDelegate(screen);
            behavior->registerProvider(processorUndo);
        }
        if (withCanvas) behavior->registerProvider(canvas);
    }
    void apply(const Action& a, double paintCost) {
        switch (a.kind) {
            case Action::Adjust:
                // An adjustment is recorded by bracketing the change: the behaviour compares the
                // state at the two ends, so the change has to happen between begin and end. If
                // nothing changed, no step is recorded.
                processorUndo->beginTransactionWithUndoDescription(std::string("Brightness: old"));
                screen->adjust(a.brightness, a.contrast);
                processorUndo->endTransactionWithRedoDescription(std::string("Brightness: new"));
                break;
            case Action::Paint:
                // Painting and recording use two equal step objects, since pushCustomStep does not
                // draw. The same split applies to Flatten below, where the screen is changed first
                // and the step pushed after it.
                canvas->paint(*paintStep(a, paintCost));
                canvas->pushCustomStep(paintStep(a, paintCost));
                break;
            case Action::Flatten:
                screen->flatten();
                processorUndo->pushCustomStep(std::make_shared<QVFlattenPlaybackStep>());
                break;
        }
    }

    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>();
    std::shared_ptr<QVProcessorUndoBehavior> processorUndo;
    std::shared_ptr<QVFeatureUndoBehavior> behavior;
};

// The naive reference: a fresh screen and canvas that apply every action of the history from the
// start, with no engine at all.
struct Oracle {
    explicit Oracle(const std::vector<Action>& history) {
        for (const auto& a : history) {
            if (a.kind == Action::Adjust) screen.adjust(a.brightness, a.contrast);
            // The cost matters to the engine alone, when it decides on snapshots. No engine is
            // involved here, so 0 will do.
            if (a.kind == Action::Paint) canvas.paint(*paintStep(a, 0));
            if (a.kind == Action::Flatten) screen.flatten();
        }
    }
    Screen screen;
    Canvas canvas;
};

// The threshold is the summed step cost between snapshots, and paintCost is what each paint adds.
// With 1.0 and 0.4 the sums run 0.4, 0.8, 1.2, so the third paint passes the threshold. A
// threshold of 0.0 is met at once, and 1.0e300 is out of reach of paint costs.
struct Configuration {
    bool processor, canvas;
    double threshold, paintCost;
    const char* name;
};

TEST_F(QVPlaybackReplayTest, RandomEditsUndosAndRedosMatchAFullReplayFromTheStart) {
    const Configuration configurations[] = {
        {true, false, 1.0, 0.4, "processor only"},
        {false, true, 1.0e300, 0.4, "canvas without snapshots"},
        {false, true, 0.0, 0.4, "canvas with a snapshot after every step"},
        {true, true, 1.0, 0.4, "both, snapshots every third paint"},
        {true, true, 0.0, 0.4, "both, snapshots after every paint"},
        {true, true, 1.0e300, 0.0, "both, snapshots only after flattens"},
    };
    for (const auto& configuration : configurations) {
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(configuration.name) + ", seed " + std::to_string(seed));
            // The sequence of mt19937 is fixed by the C++ standard, and taking remainders avoids
            // the library distributions, whose results differ between implementations. A failing
            // seed therefore repeats the same edits everywhere.
            std::mt19937 random(seed);
            Feature feature(configuration.processor, configuration.canvas);
            ASSERT_TRUE(feature.behavior->playbackEngine());
            feature.behavior->playbackEngine()->setCostBetweenSnapshots(configuration.threshold);
            std::vector<Action> history;
            // Counts the actions currently applied. Entries of history before it are done, and
            // entries from it onwards are undone and can be redone.
            std::size_t position = 0;
            for (int round = 0; round < 36; ++round) {
                // Rolls 0 to 2 undo and 3 to 4 redo. A roll of 0 to 2 with nothing to undo falls
                // through to redo if that is possible, and whatever cannot be carried out becomes
                // an edit.
                const unsigned roll = random() % 10;
                std::string did;
                if (roll < 3 && feature.behavior->canUndo()) {
                    ASSERT_TRUE(feature.behavior->undo().ok());
                    --position;
                    did = "undo";
                } else if (roll < 5 && feature.behavior->canRedo()) {
                    ASSERT_TRUE(feature.behavior->redo().ok());
                    ++position;
                    did = "redo";
                } else {
                    Action a{Action::Paint};
                    const unsigned pick = random() % 7;
                    // With both providers, picks 0 to 2 go to the processor and 3 to 6 paint. With
                    // the processor alone every pick goes to it, so one in seven is a flatten and
                    // the rest are adjustments.
                    if (configuration.processor && (!configuration.canvas || pick < 3)) {
                        a.kind = pick == 0 ? Action::Flatten : Action::Adjust;
                        // Brightness runs from -0.4 to 0.4 and contrast from -0.2 to 0.2 in steps
                        // of 0.1. The cast to int comes before the subtraction because the random
                        // value is unsigned and would wrap below zero. So few values make repeated
                        // settings likely, which exercises the case of an adjustment without
                        // effect.
                        a.brightness = static_cast<double>(static_cast<int>(random() % 9) - 4) / 10.0;
                        a.contrast = static_cast<double>(static_cast<int>(random() % 5) - 2) / 10.0;
                    } else {
                        a.side = 1 + random() % 6;
                        // Keeps a border of at least one pixel. For side 6 the remainder is taken
                        // by 17, so x is 1 to 17 and the right edge ends at 23 of 24; likewise y
                        // is 1 to 9 and ends at 15 of 16.
                        a.x = 1 + random() % (kWidth - 1 - a.side);
                        a.y = 1 + random() % (kHeight - 1 - a.side);
                        a.level = static_cast<std::int64_t>(random() % 256);
                    }
                    // A copy taken before the edit, needed to tell whether an adjustment changed
                    // anything.
                    const auto model = feature.screen->processor->inputModel();
                    feature.apply(a, configuration.paintCost);
                    // An adjustment to the same values records nothing; so it is no action.
                    if (a.kind != Action::Adjust || feature.screen->processor->inputModel() != model) {
                        // A new edit after undos discards the actions that could have been redone,
                        // as the engine does. With 5 actions and position 3, the last two go and
                        // the new one becomes the fourth. An adjustment without effect skips this,
                        // so the redo part survives it.
                        history.resize(position);
                        history.push_back(a);
                        ++position;
                    }
                    did = "edit";
                }
                // The engine's next index must equal the number of applied actions. This catches a
                // step recorded for no change, or one missed, even if the images happen to agree.
                ASSERT_EQ(feature.behavior->playbackEngine()->nextStepIndex(), position) << "round " << round;
                std::vector<Action> applied(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(position));
                Oracle oracle(applied);
                // The model is compared as well as the picture, because different settings can
                // yield equal pixels, for instance where values are clipped.
                ASSERT_EQ(feature.screen->processor->inputModel(), oracle.screen.processor->inputModel())
                    << "round " << round << " after " << did;
                ASSERT_EQ(maxDifference(feature.screen->result(), oracle.screen.result()), 0)
                    << "round " << round << " after " << did;
                ASSERT_EQ(maxDifference(feature.canvas->texture->image(), oracle.canvas.texture->image()), 0)
                    << "round " << round << " after " << did;
            }
            // Undo everything, then redo everything.
            while (feature.behavior->canUndo()) ASSERT_TRUE(feature.behavior->undo().ok());
            Oracle start({});
            EXPECT_EQ(maxDifference(feature.screen->result(), start.screen.result()), 0);
            EXPECT_EQ(maxDifference(feature.canvas->texture->image(), start.canvas.texture->image()), 0);
            while (feature.behavior->canRedo()) ASSERT_TRUE(feature.behavior->redo().ok());
            // Compares with the whole history and not just its first position entries, because
            // redoing to the end also brings back actions that were undone when the rounds
            // stopped.
            Oracle end(history);
            EXPECT_EQ(maxDifference(feature.screen->result(), end.screen.result()), 0);
            EXPECT_EQ(maxDifference(feature.canvas->texture->image(), end.canvas.texture->image()), 0);
        }
    }
}

TEST_F(QVPlaybackReplayTest, ProcessorTransactionsRecordOneStepPerChangedGesture) {
    Feature feature(true, false);
    auto& undo = *feature.processorUndo;
    auto engine = feature.behavior->playbackEngine();

    undo.beginTransactionWithUndoDescription(std::string("Brightness: 0"));
    undo.endTransactionWithRedoDescription(std::string("Brightness: 0"));
    EXPECT_EQ(engine->maxStepIndex(), QVPlaybackNotFound);  // touched without a change

    undo.beginTransactionWithUndoDescription(std::string("outer before"));
    undo.beginTransactionWithUndoDescription(std::string("inner before"));
    // The model changes within both the inner and the outer transaction, yet a single step with
    // index 0 results. Nested pairs merge into the outermost one, whose descriptions are kept.
    feature.screen->adjust(0.3, 0);
    undo.endTransactionWithRedoDescription(std::string("inner after"));
    feature.screen->adjust(0.3, 0.1);
    undo.endTransactionWithRedoDescription(std::string("outer after"));
    ASSERT_EQ(engine->maxStepIndex(), 0u);
    auto step = engine->playbackEngine()->steps()->partialStepWithIndex(0);
    ASSERT_TRUE(step.ok());
    EXPECT_EQ((*step)->playbackUndoDescription(), std::optional<std::string>("outer before"));
    EXPECT_EQ((*step)->playbackRedoDescription(), std::optional<std::string>("outer after"));

    struct Case {
        std::optional<std::string> begin, end, undoText, redoText;
    };
    // Covers missing descriptions. A redo text without an undo text is used for both, with a
    // prefix; without a redo text the plain words are used, even if an undo text was given.
    const Case cases[] = {
        {std::nullopt, std::string("Contrast: 5"), std::string("Undo: Contrast: 5"), std::string("Redo: Contrast: 5")},
        {std::string("Contrast: 1"), std::nullopt, std::string("Undo"), std::string("Redo")},
        {std::nullopt, std::nullopt, std::string("Undo"), std::string("Redo")},
    };
    double contrast = 0.2;
    for (const auto& c : cases) {
        undo.beginTransactionWithUndoDescription(c.begin);
        // Contrast becomes 0.3, 0.4 and 0.5 in turn, so each transaction makes a real change.
        // Without one no step would be recorded, and maxStepIndex would still point at the
        // previous case.
        feature.screen->adjust(0.3, contrast += 0.1);
        undo.endTransactionWithRedoDescription(c.end);
        auto recorded = engine->playbackEngine()->steps()->partialStepWithIndex(engine->maxStepIndex());
        ASSERT_TRUE(recorded.ok());
        EXPECT_EQ((*recorded)->playbackUndoDescription(), c.undoText);
        EXPECT_EQ((*recorded)->playbackRedoDescription(), c.redoText);
    }
    // An end without a matching begin is rejected, and so is a custom step pushed while a
    // transaction is open. The last line closes the open transaction to restore the balance.
    EXPECT_THROW(undo.endTransactionWithRedoDescription(std::nullopt), MVInternalInconsistencyException);
    undo.beginTransactionWithUndoDescription(std::nullopt);
    EXPECT_THROW(undo.pushCustomStep(std::make_shared<QVFlattenPlaybackStep>()), MVInternalInconsistencyException);
    undo.endTransactionWithRedoDescription(std::nullopt);
}

TEST_F(QVPlaybackReplayTest, RecordingCanBeSwitchedOffAroundAChange) {
    Feature feature(true, false);
    auto& undo = *feature.processorUndo;
    auto engine = feature.behavior->playbackEngine();

    // Outside a transaction: off during the change, so the change's own transaction records nothing.
    undo.disableTransactionStepsAfterCurrent();
    // With no transaction open there is nothing to wait for, so the switch takes effect at once.
    // The matching enable works the same way.
    EXPECT_FALSE(undo.transactionStepsEnabled());
    undo.beginTransactionWithUndoDescription(std::nullopt);
    feature.screen->adjust(0.1, 0);
    undo.endTransactionWithRedoDescription(std::nullopt);
    undo.enableTransactionStepsAfterCurrent();
    EXPECT_EQ(engine->maxStepIndex(), QVPlaybackNotFound);
    EXPECT_TRUE(undo.transactionStepsEnabled());

    // Custom steps are recorded whatever the switch says.
    undo.disableTransactionStepsAfterCurrent();
    feature.screen->flatten();
    undo.pushCustomStep(std::make_shared<QVFlattenPlaybackStep>());
    EXPECT_EQ(engine->maxStepIndex(), 0u);
    undo.enableTransactionSteps();

    // Inside a transaction the disable waits and the enable cancels it: the enclosing step records.
    undo.beginTransactionWithUndoDescription(std::string("before"));
    undo.disableTransactionStepsAfterCurrent();
    // The request is merely noted while the transaction is open. The enable that follows withdraws
    // it, so the closing transaction records step 1, after the flatten at step 0.
    EXPECT_TRUE(undo.willDisableTransactionStepsAfterCurrent());
    feature.screen->adjust(0.2, 0);
    undo.enableTransactionStepsAfterCurrent();
    undo.endTransactionWithRedoDescription(std::string("after"));
    EXPECT_TRUE(undo.transactionStepsEnabled());
    EXPECT_EQ(engine->maxStepIndex(), 1u);
}

TEST_F(QVPlaybackReplayTest, SnapshotsCarryTheInputOnlyOnceItIsNoLongerTheSessionImage) {
    Feature feature(true, false);
    auto& undo = *feature.processorUndo;
    auto& screen = *feature.screen;

    auto initial = std::dynamic_pointer_cast<QVProcessorPlaybackSnapshot>(undo.takeSnapshot());
    ASSERT_TRUE(initial);
    // No texture is stored while the input is the session's image, which the screen holds anyway.
    // A null inputTexture is what later tells restoreSnapshot to go back to that image.
    EXPECT_FALSE(initial->inputTexture());
    screen.adjust(0.4, 0);
    undo.restoreSnapshot(initial);  // still the session's image: the processor is only reset
    EXPECT_EQ(screen.resets, 1);
    EXPECT_EQ(screen.processor->inputModel(), screen.processor->defaultInputModel());

    screen.adjust(0.4, 0);
    screen.flatten();
    const cv::Mat flattened = screen.input->image();
    auto later = std::dynamic_pointer_cast<QVProcessorPlaybackSnapshot>(undo.takeSnapshot());
    ASSERT_TRUE(later->inputTexture());
    EXPECT_EQ(maxDifference(later->inputTexture()->image(), flattened), 0);
    // The screen now has a separate input, so the null texture of the first snapshot leads to
    // session being cloned into it, instead of the mere reset seen above.
    undo.restoreSnapshot(initial);  // the session's image goes back into the input
    EXPECT_EQ(maxDifference(screen.input->image(), screen.session->image()), 0);
    undo.restoreSnapshot(later);
    EXPECT_EQ(maxDifference(screen.input->image(), flattened), 0);

    // A preset that no longer exists is restored by clearing the preset and setting the model.
    auto preset = std::make_shared<PresetItem>();
    preset->identifier = "warm";
    preset->model = pf::Dictionary{{"brightness", 0.5}};
    screen.presets = {preset};
    pf::Dictionary model = screen.processor->defaultInputModel();
    model.set("contrast", 0.3);
    // The state carries both a full model and a preset reference, chosen to disagree: the model
    // has contrast 0.3 and default brightness, while the preset gives brightness 0.5 * 0.5 = 0.25.
    // The result thus shows which of the two was used.
    QVProcessorUndoBehaviorProcessorState withPreset(model, std::string("warm"), 0.5);
    undo.restoreProcessorState(withPreset);
    EXPECT_EQ(screen.activePreset, preset);
    EXPECT_DOUBLE_EQ(screen.processor->brightness(), 0.25);  // derived from the preset, not the model
    screen.presets.clear();
    undo.restoreProcessorState(withPreset);
    EXPECT_FALSE(screen.activePreset);
    EXPECT_EQ(screen.processor->inputModel(), model);
    // A snapshot made by another kind of provider is refused with an exception.
    EXPECT_THROW(undo.restoreSnapshot(std::make_shared<PaintSnapshot>()), MVInvalidArgumentException);
}

TEST_F(QVPlaybackReplayTest, ProcessorStepsReplaceEachOtherAndSnapshotsStoreFlat) {
    QVProcessorUndoBehaviorProcessorState a(pf::Dictionary{{"brightness", 0.1}}, std::nullopt, 1);
    QVProcessorUndoBehaviorProcessorState b(pf::Dictionary{{"brightness", 0.1}}, std::nullopt, 1);
    QVProcessorUndoBehaviorProcessorState c(pf::Dictionary{{"brightness", 0.1}}, std::string("p"), 1);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_FALSE(a.isEqual(c));
    auto first = QVProcessorInputModelPlaybackStep::initWithProcessorState(a);
    auto second = QVProcessorInputModelPlaybackStep::initWithProcessorState(c);
    // An input model step carries the complete processor state, so of two neighbours just the
    // later one needs playing, in either direction. A flatten cannot be skipped this way, because
    // it changes the pixels that later steps work on.
    EXPECT_TRUE(second->shouldReplaceStepGoingForward(*first));
    EXPECT_TRUE(first->shouldReplaceStepGoingBackward(*second));
    EXPECT_FALSE(second->shouldReplaceStepGoingForward(QVFlattenPlaybackStep()));

    Feature feature(true, false);
    // Gives the screen an input of its own; otherwise the snapshot would hold no inputTexture to
    // look for below.
    feature.screen->flatten();
    auto snapshot = feature.behavior->playbackEngine()->takeSnapshot();
    const pf::Dictionary flat =
        std::dynamic_pointer_cast<QVPlaybackMultiProviderSnapshot>(snapshot)->storedDictionary();
    // Entries are stored in one flat dictionary, each key prefixed with the provider's class name
    // and a dollar sign, which keeps equal keys of different providers apart.
    for (const char* key : {"inputModel", "presetIntensity", "inputTexture", "class"})
        EXPECT_TRUE(flat.contains(std::string("QVProcessorUndoBehavior$") + key)) << key;
}

// The write end of a pipe that a slow picture signals on once its file is half written.
static int slowPictureSignal = -1;

// Writes half its file, tells the pipe so, and then never finishes: a process killed after the
// signal is killed in the middle of writing a step.
class SlowPicture : public pf::Object, public QVUndoStackImageArchiving {
    PF_CLASS(SlowPicture, pf::Object)
public:
    pf::Status archiveToFileWithPath(const std::string& path) override {
        std::ofstream out(path, std::ios::binary);
        const std::string piece(4096, 'p');
        // Writes 128 * 4096 = 524288 bytes. The flush hands them to the system before the signal
        // goes out, so the file is already non-empty when the parent learns of it, and the data
        // outlives the killed process.
        for (int i = 0; i < 128; ++i) out << piece;
        out << std::flush;
        const char written = 'w';
        if (slowPictureSignal >= 0) (void)::write(slowPictureSignal, &written, 1);
        // pause returns after a handled signal, hence the loop. The function never returns, so the
        // step is never completed.
        for (;;) ::pause();
    }
};

// Its picture archives itself to a file, so storing this step runs into SlowPicture's endless
// write.
class SlowStep : public QVPlaybackStep {
    PF_CLASS(SlowStep, QVPlaybackStep)
public:
    PF_PROPERTY(std::shared_ptr<pf::Object>, picture, Picture)
};

// Records slow steps without touching GL; its snapshots hold nothing.
class SlowRecorder : public QVUndoProvider {
public:
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override { return std::make_shared<PaintSnapshot>(); }
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>&) override {}
    void playStep(const std::shared_ptr<QVPlaybackStep>&) override {}
    std::string playbackProviderClassName() const override { return "SlowRecorder"; }
    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>&) override {}
    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return engine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override { engine_ = engine; }

private:
    std::weak_ptr<QVPlaybackEngineProtocol> engine_;
};

TEST_F(QVPlaybackReplayTest, AProcessKilledWhileWritingAStepBreaksNothingForTheNextScreen) {
    pf::registerClasses<SlowPicture, SlowStep>();
    const fs::path folder = root.path() / "Documents" / "FeaturePlayback";
    int signal[2];
    ASSERT_EQ(::pipe(signal), 0);
    // Empties the stdio buffers before the fork; otherwise parent and child would both hold the
    // pending output and it could appear twice.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(signal[0]);
        slowPictureSignal = signal[1];
        // The child records without any GL work until it is killed.
        auto behavior = QVFeatureUndoBehavior::make();
        auto recorder = std::make_shared<SlowRecorder>();
        behavior->registerProvider(recorder);
        auto engine = behavior->playbackEngine();
        // _exit leaves without running the test runner's or the static objects' cleanup, which
        // belong to the parent. The loop below has no exit either, so the child cannot return into
        // the test framework.
        if (!engine) _exit(3);
        for (;;) {
            auto step = std::make_shared<SlowStep>();
            step->setPicture(std::make_shared<SlowPicture>());
            step->setCost(0.5);
            (void)engine->pushStep(step, *recorder);
        }
    }
    // Wait until a step file is being written, then kill the child in the middle of it.
    // (Each history has its own folder in the playback folder: the child's is the one there.)
    auto filesWritten = [&] {
        bool found = false;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            found |= it->path().parent_path().filename() == "steps" && it->is_regular_file(error) &&
                     it->file_size(error) > 0;
        return found;
    };
    ::close(signal[1]);
    // The parent has closed its copy of the write end, so if the child dies early the pipe reports
    // end of file: poll returns, read gives 0 bytes and writing is false, without waiting the full
    // 60 seconds.
    pollfd half{signal[0], POLLIN, 0};
    char written = 0;
    const bool writing = ::poll(&half, 1, 60'000) == 1 && ::read(signal[0], &written, 1) == 1;
    ::close(signal[0]);
    // SIGKILL cannot be caught, so the child gets no chance to tidy its files. Killing and waiting
    // come before the assertions, so that a failed one does not leave the child running.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(writing);
    // Confirms that the signal ended the child; an early _exit(3) would count as a normal exit and
    // fail here.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(filesWritten());  // the killed screen left its files

    // Creating the next feature's history has to clear away what the killed process left,
    // half-written step included. The count below covers files at any depth of the playback
    // folder.
    Feature next(true, true);
    ASSERT_TRUE(next.behavior->playbackEngine());
    std::error_code error;
    std::size_t leftovers = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        leftovers += entry.is_regular_file(error) ? 1 : 0;
    EXPECT_EQ(leftovers, 0u);
    Action paint{Action::Paint};
    paint.x = 2;
    paint.y = 2;
    paint.side = 3;
    paint.level = 200;
    next.apply(paint, 2.0);
    Action adjust{Action::Adjust};
    adjust.brightness = 0.3;
    next.apply(adjust, 0);
    // The two undos take back the adjustment and then the paint, ending at the blank canvas. One
    // redo must bring back the paint alone, which shows that the new history works after the
    // cleanup.
    ASSERT_TRUE(next.behavior->undo().ok());
    ASSERT_TRUE(next.behavior->undo().ok());
    Oracle start({});
    EXPECT_EQ(maxDifference(next.canvas->texture->image(), start.canvas.texture->image()), 0);
    ASSERT_TRUE(next.behavior->redo().ok());
    Oracle one({paint});
    EXPECT_EQ(maxDifference(next.canvas->texture->image(), one.canvas.texture->image()), 0);
}

// A stamp of its own pixels, kept as a texture file beside the step.
class StampStep : public QVPlaybackStep {
    PF_CLASS(StampStep, QVPlaybackStep)
public:
    PF_PROPERTY(std::int64_t, x, X, 0)
    PF_PROPERTY(std::shared_ptr<MVTexture>, stamp, Stamp)
};

// A canvas whose steps carry pixels of their own, so that replay depends on a stored texture and
// not just on a few numbers.
class StampCanvas : public Canvas {
public:
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        auto stamp = std::dynamic_pointer_cast<StampStep>(step);
        texture->loadRect(cv::Rect2d(static_cast<double>(stamp->x()), 2, 4, 4), stamp->stamp()->image());
    }
    void stampAt(std::int64_t x, int level) {
        auto step = std::make_shared<StampStep>();
        step->setX(x);
        step->setStamp(MVTexture::textureWithImage(cv::Mat(4, 4, CV_8UC4, cv::Scalar(level, level, level, 255))));
        // Draws through playStep, so the first drawing and a later replay take the same path, and
        // then records the step.
        playStep(step);
        pushCustomStep(step);
    }
};

TEST_F(QVPlaybackReplayTest, AStepLostOnDiskSwitchesTheHistoryOffAndKeepsTheImage) {
    pf::registerClasses<StampStep>();
    auto behavior = QVFeatureUndoBehavior::make();
    auto canvas = std::make_shared<StampCanvas>();
    behavior->registerProvider(canvas);
    auto failures = std::make_shared<int>(0);
    struct Watcher : public QVFeatureUndoBehaviorDelegate {
        explicit Watcher(std::shared_ptr<int> count) : count(std::move(count)) {}
        void featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior&,
                                                        const std::optional<std::string>&) override {}
        void featureUndoBehaviorWillRedoWithDescription(QVFeatureUndoBehavior&,
                                                        const std::optional<std::string>&) override {}
        void featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior&,
                                                       const std::optional<std::string>&) override {}
        void featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior&,
                                                       const std::optional<std::string>&) override {}
        // Counts failure reports in an integer shared with the test, which expects exactly one.
        void featureUndoBehaviorFailed(QVFeatureUndoBehavior&) override { ++*count; }
        std::shared_ptr<int> count;
    };
    auto watcher = std::make_shared<Watcher>(failures);
    behavior->setDelegate(watcher);
    // The stamps are 4 pixels square from row 2 down and cover columns 1 to 4, 6 to 9 and 11 to
    // 14. They do not overlap, so one pixel tells whether a stamp is present: column 12 for the
    // third and column 7 for the second.
    canvas->stampAt(1, 50);
    canvas->stampAt(6, 120);
    canvas->stampAt(11, 240);
    ASSERT_TRUE(behavior->undo().ok());  // replays steps 0 and 1 from the start
    const cv::Mat shown = canvas->texture->image();
    ASSERT_EQ(shown.at<cv::Vec4b>(3, 12), cv::Vec4b(0, 0, 0, 0));
    ASSERT_EQ(shown.at<cv::Vec4b>(3, 7), cv::Vec4b(120, 120, 120, 255));

    const fs::path steps = fs::path(*behavior->historyPath()->path()) / "steps";
    // Removes the files whose names begin with step_0; rfind with position 0 is a prefix test. The
    // next undo has to show the first stamp alone and needs that step.
    for (const auto& entry : fs::directory_iterator(steps))
        if (entry.path().filename().string().rfind("step_0", 0) == 0) fs::remove(entry.path());
    auto& log = CapturingLogTarget::shared();
    EXPECT_FALSE(behavior->undo().ok());  // step 0 cannot be read back any more
    EXPECT_EQ(*failures, 1);
    EXPECT_FALSE(behavior->canUndo());
    EXPECT_FALSE(behavior->canRedo());
    // The provider is detached from its engine as well, so later pushCustomStep calls record
    // nothing while drawing still works.
    EXPECT_FALSE(canvas->playbackEngine());
    // Compared with the picture before the failed undo: both stamps must still be there, so a
    // replay that had cleared the canvas before failing would show up here.
    EXPECT_EQ(maxDifference(canvas->texture->image(), shown), 0);  // nothing half replayed
    bool logged = false;
    for (const auto& line : log.lines()) logged |= line.find("[ERROR]") != std::string::npos;
    EXPECT_TRUE(logged);
    // With the history switched off, undo reports success and does nothing, so callers need no
    // special case for it.
    EXPECT_TRUE(behavior->undo().ok());  // off for good: nothing happens
}

}  // namespace playback_replay_tests
}  // namespace
