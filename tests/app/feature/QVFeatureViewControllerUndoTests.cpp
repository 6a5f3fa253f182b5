// The clarity screen's main road in an offscreen window: value drags recorded as undo steps,
// undo and redo from the state bar, flatten, compare, accept and reject. Every check reads the
// processor, the textures' pixels or the bars, not only which calls were made.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/behaviors/QVSliderIndicatorBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVSliderAttachedEvent.h"
#include "app/storage/playback/QVPlaybackDescriptionView.h"
#include "app/storage/projects/QVPresetNamingStrategy.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarHidingBehavior.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVFeatureViewControllerUndoTests_ {

class UndoClarityScreen : public QVFeatureViewController {
public:
    using QVFeatureViewController::QVFeatureViewController;
    std::filesystem::path modelPlistPath() const override {
        return pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist").value_or("");
    }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        if (failProcessorCreation) throw std::runtime_error("no processor");
        return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    }
    std::vector<std::uint64_t> hiddenStateBarItems() const override { return hidden; }

    bool failProcessorCreation = false;
    std::vector<std::uint64_t> hidden;
    std::optional<std::filesystem::path> plistPath;
};

// A screen that takes over the value changes of the Clarity item.
class ValueEventScreen : public UndoClarityScreen {
    PF_CLASS(ValueEventScreen, QVFeatureViewController)
public:
    using UndoClarityScreen::UndoClarityScreen;
    std::filesystem::path modelPlistPath() const override {
        return plistPath ? *plistPath : UndoClarityScreen::modelPlistPath();
    }
    std::vector<std::string> log;
    static void describe(pf::ClassDescription<ValueEventScreen>& d) {
        d.handler("clarityValueChangeBegan", [](ValueEventScreen& s) { s.log.push_back("began"); });
        d.handler("clarityValueChanged:", [](ValueEventScreen& s, const pf::Value& value) {
            s.log.push_back(value.isNumber() ? "changed" : "changed without a number");
        });
        d.handler("clarityValueChangeEnded", [](ValueEventScreen& s) { s.log.push_back("ended"); });
    }
};

class SliderEventLog : public pf::Object {
    PF_CLASS(SliderEventLog, pf::Object)
public:
    void onAttached(const std::shared_ptr<pf::Object>& event) {
        if (auto attached = std::dynamic_pointer_cast<QVSliderAttachedEvent>(event))
            keyPaths.push_back(attached->keyPath());
    }
    std::vector<std::string> keyPaths;
    static void describe(pf::ClassDescription<SliderEventLog>& d) {
        d.handler("onAttached:", &SliderEventLog::onAttached);
    }
};

// The clarity model with a one-of-many collection "Tone" on the saturation value in the Adjust
// category, written to the folder.
std::filesystem::path writeUndoToneModel(const std::filesystem::path& folder) {
    const auto source = pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist");
    std::ifstream in(source.value_or(""));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t blackPoint = text.find("<string>BlackPoint</string>");
    EXPECT_NE(blackPoint, std::string::npos);
    const std::size_t end = text.find("</dict>", blackPoint) + std::string("</dict>").size();
    text.insert(end, R"(
<dict><key>key</key><string>Tone</string><key>type</key><string>QVFeatureItemCollection</string>
<key>title</key><string>Tone</string>
<key>isOneOfManyCollection</key><true/><key>targetObjectValueKeyPath</key><string>saturation</string>
<key>items</key><array>
<dict><key>key</key><string>Muted</string><key>title</key><string>Muted</string><key>type</key><string>QVFeatureSelectableItem</string></dict>
<dict><key>key</key><string>Vivid</string><key>title</key><string>Vivid</string><key>type</key><string>QVFeatureSelectableItem</string></dict>
</array></dict>)");
    const auto path = folder / "QVClarityUndoToneModel.plist";
    std::ofstream(path) << text;
    return path;
}

class OutcomeLog : public QVFeatureViewControllerDelegate {
public:
    void featureViewControllerRejectedChanges(QVFeatureViewController&) override {
        ++rejected;
        moduleInstalledWhenTold = pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr;
    }
    void featureViewControllerAcceptedChanges(QVFeatureViewController&, const std::shared_ptr<MVTexture>& texture,
                                              bool madeChanges) override {
        ++accepted;
        edited = texture;
        changed = madeChanges;
        moduleInstalledWhenTold = pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr;
    }
    int rejected = 0, accepted = 0;
    std::shared_ptr<MVTexture> edited;
    bool changed = false;
    bool moduleInstalledWhenTold = true;
};

class QVFeatureScreenUndoTest : public qvtest::FeatureScreenTest<UndoClarityScreen> {
protected:
    void open() {
        screen = screen ? screen : std::make_shared<UndoClarityScreen>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    double clarity() const { return screen->imageProcessor()->inputModel().get("clarity").doubleValue(); }
    // Selects the Adjust category and its Clarity item on the toolbars, as taps do.
    void selectClarity() {
        auto& toolbars = *screen->toolbarsViewController();
        toolbars.selectItem(screen->model()->itemForKeyPath("Adjust"), true, true);
        toolbars.selectItem(screen->model()->itemForKeyPath("Adjust.Clarity"), true, true);
        ASSERT_EQ(screen->selectedItem(), screen->model()->itemForKeyPath("Adjust.Clarity"));
    }
    // A horizontal drag of the selected item's value over the canvas.
    void drag(double distance) {
        auto& adjust = *screen->adjustBehavior();
        adjust.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
        adjust.mvViewPanned(pf::GestureRecognizerState::Changed, {distance, 0});
        frame();
        adjust.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
        frame();
    }
    void press(std::uint64_t item) {
        screen->stateBarViewItemPressed(*screen->stateBar(), item);
        frame();
    }
    std::string shownDescription() const { return screen->playbackDescriptionView()->label()->text(); }
    // The clarity processor run by itself over the photo at the given clarity.
    cv::Mat renderAtClarity(double value) const {
        auto input = MVMMTexture::makeWithImage(photo);
        auto output = MVTexture::textureWithPropertiesOf(*input);
        auto mask = MVTexture::textureWithImage(cv::Mat(68, 101, CV_8U, cv::Scalar(255)));
        QVClarityProcessor direct(input, mask, output);
        direct.setClarity(value);
        direct.process();
        return output->image();
    }
    bool hidden(std::uint64_t item) const { return screen->stateBar()->isItemHidden(item); }
    bool enabled(std::uint64_t item) const { return screen->stateBar()->isItemEnabled(item); }

};

// A drag is one step: undo puts the value and the picture back and announces the value it
// returns to; redo brings both forward again with the value it goes to. The state bar follows.
TEST_F(QVFeatureScreenUndoTest, ADragIsOneStepThatUndoAndRedoWalk) {
    open();
    ASSERT_NE(screen->featureUndoBehavior(), nullptr);
    EXPECT_TRUE(hidden(QVStateBarItemUndo) && hidden(QVStateBarItemRedo)) << "nothing to walk yet";
    EXPECT_TRUE(hidden(QVStateBarItemCompare)) << "a passthrough screen has nothing to compare";
    EXPECT_TRUE(hidden(QVStateBarItemFlatten));
    selectClarity();
    auto item = screen->model()->itemForKeyPath("Adjust.Clarity");
    const double start = clarity();
    drag(40);
    const double middle = clarity();
    const std::string middleText = *item->presentableValue();
    drag(60);
    const double end = clarity();
    const std::string endText = *item->presentableValue();
    ASSERT_GT(middle, start + 0.05);
    ASSERT_GT(end, middle + 0.05);
    ASSERT_NE(middleText, endText);
    EXPECT_EQ(screen->processorUndoBehavior()->openTransactionCount(), 0u);
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    EXPECT_FALSE(hidden(QVStateBarItemUndo));
    EXPECT_TRUE(enabled(QVStateBarItemUndo));
    EXPECT_FALSE(hidden(QVStateBarItemRedo));
    EXPECT_FALSE(enabled(QVStateBarItemRedo));
    EXPECT_FALSE(hidden(QVStateBarItemCompare));
    // Clarity flattens only once its mask has been painted as well: while the mask is one solid
    // value, Flatten stays hidden; a mask that is neither empty nor full brings it (set here
    // without a step of its own, so that the history below holds only the drags).
    EXPECT_TRUE(hidden(QVStateBarItemFlatten));
    ASSERT_TRUE(screen->maskBehavior());
    auto& maskCanvas = *screen->maskBehavior()->canvasBehavior();
    maskCanvas.clearWithColor(MVVector4{0.5, 0.5, 0.5, 0.5}, false);
    EXPECT_FALSE(hidden(QVStateBarItemFlatten));
    screen->maskBehavior()->resetMask();
    EXPECT_TRUE(hidden(QVStateBarItemFlatten));
    maskCanvas.clearWithColor(MVVector4{0.5, 0.5, 0.5, 0.5}, false);
    EXPECT_FALSE(hidden(QVStateBarItemFlatten));
    screen->maskBehavior()->resetMask();
    const cv::Mat edited = renderAtClarity(end);
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), edited), 1);

    press(QVStateBarItemUndo);
    EXPECT_DOUBLE_EQ(clarity(), middle);
    EXPECT_EQ(shownDescription(), "Clarity: " + middleText) << "the value the undo returns to";
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), renderAtClarity(middle)), 1);
    EXPECT_TRUE(enabled(QVStateBarItemUndo));
    EXPECT_TRUE(enabled(QVStateBarItemRedo));

    press(QVStateBarItemRedo);
    EXPECT_DOUBLE_EQ(clarity(), end);
    EXPECT_EQ(shownDescription(), "Clarity: " + endText) << "the value the redo goes to";
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), edited), 1);
    EXPECT_FALSE(enabled(QVStateBarItemRedo));
    EXPECT_FALSE(screen->hasStoredAvailabilityBehaviorDelegate());
    EXPECT_EQ(screen->availabilityBehavior()->delegate().get(),
              static_cast<QVAvailabilitySyncBehaviorDelegate*>(screen.get()));

    // Back to the start: the photo itself, nothing to undo, nothing to compare.
    press(QVStateBarItemUndo);
    press(QVStateBarItemUndo);
    EXPECT_DOUBLE_EQ(clarity(), start);
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), photo), 1);
    EXPECT_FALSE(enabled(QVStateBarItemUndo));
    EXPECT_TRUE(enabled(QVStateBarItemRedo));
    EXPECT_TRUE(hidden(QVStateBarItemCompare));
    EXPECT_TRUE(hidden(QVStateBarItemFlatten));

    // Dragging back to where it began still leaves a history, and so something to compare.
    drag(80);
    drag(-80);
    ASSERT_NEAR(clarity(), start, 1e-9);
    EXPECT_FALSE(hidden(QVStateBarItemCompare));
}

// A step read back from a damaged or older store may hold settings the processor would raise on: a
// value outside its range or of the wrong kind, a key missing or one too many. Such a step is
// refused with a logged error naming the key, the processor keeps its settings, and good steps
// still apply.
TEST_F(QVFeatureScreenUndoTest, StoredSettingsTheProcessorCannotTakeAreRefused) {
    open();
    selectClarity();
    drag(40);
    const pf::Dictionary good = screen->imageProcessor()->inputModel();
    auto& log = CapturingLogTarget::shared();
    const struct {
        const char* what;
        std::function<void(pf::Dictionary&)> damage;
        const char* logged;
    } cases[] = {
        {"clarity above its range", [](pf::Dictionary& d) { d.set(pf::Value("clarity"), pf::Value(5.0)); }, "clarity"},
        {"clarity of text", [](pf::Dictionary& d) { d.set(pf::Value("clarity"), pf::Value("much")); }, "clarity"},
        {"a key missing", [](pf::Dictionary& d) { d.remove(pf::Value("sharpen")); }, "sharpen"},
        {"a key too many", [](pf::Dictionary& d) { d.set(pf::Value("sparkle"), pf::Value(1.0)); }, "sparkle"},
    };
    for (const auto& c : cases) {
        pf::Dictionary damaged = good;
        c.damage(damaged);
        log.clear();
        EXPECT_NO_THROW(screen->setImageProcessorInputModel(damaged)) << c.what;
        EXPECT_EQ(screen->imageProcessor()->inputModel(), good) << c.what;
        ASSERT_FALSE(log.lines().empty()) << c.what;
        EXPECT_NE(log.lines().back().find("The stored settings of an undo step are not used"), std::string::npos) << c.what;
        EXPECT_EQ(log.lines().back().find("Processor"), std::string::npos) << log.lines().back();
        EXPECT_NE(log.lines().back().find(c.logged), std::string::npos) << log.lines().back();
    }
    pf::Dictionary other = good;
    other.set(pf::Value("clarity"), pf::Value(0.75));
    screen->setImageProcessorInputModel(other);
    EXPECT_DOUBLE_EQ(clarity(), 0.75);
}

// Holding compare shows the photo on the canvas while the output keeps the edit.
TEST_F(QVFeatureScreenUndoTest, HoldingCompareShowsTheOriginal) {
    open();
    selectClarity();
    drag(80);
    // The lower half of the canvas: the value slider fades out over the upper part.
    pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    canvas.origin.y += canvas.size.height / 2;
    canvas.size.height /= 2;
    auto shot = [&] {
        auto image = window->renderImage();
        EXPECT_TRUE(image.ok());
        const cv::Mat mat = (*image)->mat();
        const double scale = double(mat.cols) / window->bounds().size.width;
        return mat(cv::Rect(int(canvas.origin.x * scale), int(canvas.origin.y * scale), int(canvas.size.width * scale),
                            int(canvas.size.height * scale)) &
                   cv::Rect(0, 0, mat.cols, mat.rows))
            .clone();
    };
    const cv::Mat edited = shot();
    screen->stateBarViewItemTouchedDown(*screen->stateBar(), QVStateBarItemCompare);
    frame();
    const cv::Mat original = shot();
    EXPECT_TRUE(screen->showOriginal());
    screen->stateBarViewItemTouchedUp(*screen->stateBar(), QVStateBarItemCompare);
    frame();
    EXPECT_GT(qvtest::largestDifference(original, edited), 10);
    EXPECT_LE(qvtest::largestDifference(shot(), edited), 1);
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), renderAtClarity(clarity())), 1);
}

// Flatten makes the output the new input of a fresh processor at its default, reuses its texture
// the second time, and is a step: undoing it brings back the input and the values it was made
// from. Undoing everything leaves another texture object holding the photo itself, and accepting
// then reports no change.
TEST_F(QVFeatureScreenUndoTest, FlattenIsAStepAndUndoingPastItIsNoChange) {
    auto log = std::make_shared<OutcomeLog>();
    open();
    screen->setDelegate(log);
    selectClarity();
    drag(80);
    const double dragged = clarity();
    const cv::Mat edited = screen->featureTexture()->image();
    int inputAnnounced = 0;
    pf::Observation inputObservation = screen->observe("imageProcessorInputTexture", pf::ObservingOptions::New,
                                                       [&](const pf::KeyValueChange&) { ++inputAnnounced; });

    press(QVStateBarItemFlatten);
    const auto flattened = screen->flattenedTexture();
    ASSERT_NE(flattened, nullptr);
    EXPECT_EQ(screen->imageProcessorInputTexture(), flattened);
    EXPECT_FALSE(screen->isUsingInitialInputTexture());
    EXPECT_LE(qvtest::largestDifference(flattened->image(), edited), 0);
    EXPECT_TRUE(screen->imageProcessorAtDefaultState());
    EXPECT_TRUE(hidden(QVStateBarItemFlatten)) << "nothing new to flatten";
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), edited), 1) << "the picture stays";
    EXPECT_EQ(screen->presetBehavior()->inputTexture(), flattened) << "thumbnails are made from the new input";

    drag(60);
    const cv::Mat twice = screen->featureTexture()->image();
    EXPECT_GT(qvtest::largestDifference(twice, edited), 3) << "clarity over the flattened image";
    press(QVStateBarItemFlatten);
    EXPECT_EQ(screen->flattenedTexture(), flattened) << "the second flatten reuses the texture";
    EXPECT_EQ(inputAnnounced, 2) << "observers of the input hear of both flattens";
    EXPECT_LE(qvtest::largestDifference(flattened->image(), twice), 0);

    press(QVStateBarItemUndo);  // the second flatten
    press(QVStateBarItemUndo);  // the drag after the first
    EXPECT_LE(qvtest::largestDifference(flattened->image(), edited), 0);
    EXPECT_EQ(screen->imageProcessor()->inputModel(), screen->imageProcessor()->defaultInputModel());
    press(QVStateBarItemUndo);  // the first flatten
    EXPECT_DOUBLE_EQ(clarity(), dragged);
    EXPECT_LE(qvtest::largestDifference(screen->imageProcessorInputTexture()->image(), photo), 0);
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), edited), 1);
    // Redoing the flatten replays it: the edit becomes the input again, the processor neutral.
    press(QVStateBarItemRedo);
    EXPECT_LE(qvtest::largestDifference(flattened->image(), edited), 1);
    EXPECT_EQ(screen->imageProcessor()->inputModel(), screen->imageProcessor()->defaultInputModel());
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), edited), 1);
    press(QVStateBarItemUndo);
    EXPECT_DOUBLE_EQ(clarity(), dragged);
    press(QVStateBarItemUndo);  // the drag
    ASSERT_FALSE(screen->featureUndoBehavior()->canUndo());
    EXPECT_EQ(screen->imageProcessorInputTexture(), flattened) << "the flattened texture object stays";
    EXPECT_NE(screen->imageProcessorInputTexture(), session->mainScreenTexture());
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), photo), 1);

    screen->featureTopBarDidAcceptChanges(*screen->topBar());
    ASSERT_EQ(log->accepted, 1);
    EXPECT_FALSE(log->changed) << "the input holds the session's photo again";
}

// Accepting hands the output texture back with whether anything changed, after the module has
// left the injector and with the progress showing; rejecting hands nothing back.
TEST_F(QVFeatureScreenUndoTest, AcceptAndRejectEndTheScreen) {
    struct Case {
        const char* name;
        bool edit;
        bool flattenThenReset;
    };
    for (const Case& c :
         {Case{"untouched", false, false}, Case{"dragged", true, false}, Case{"flattened and reset", true, true}}) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<OutcomeLog>();
        screen = std::make_shared<UndoClarityScreen>(session);
        screen->setDelegate(log);
        open();
        if (c.edit) {
            selectClarity();
            drag(80);
        }
        if (c.flattenThenReset) {
            press(QVStateBarItemFlatten);
            screen->featureUndoBehavior()->reset();
            ASSERT_FALSE(screen->featureUndoBehavior()->canUndo());
            ASSERT_TRUE(screen->imageProcessorAtPassthroughState());
        }
        const cv::Mat expected = c.edit ? renderAtClarity(clarity()) : photo;
        screen->featureTopBarDidAcceptChanges(*screen->topBar());
        // A full-size result left behind the screen renders in the background first.
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return log->accepted > 0; }, 60));
        ASSERT_EQ(log->accepted, 1);
        EXPECT_EQ(log->rejected, 0);
        EXPECT_FALSE(log->moduleInstalledWhenTold);
        EXPECT_EQ(log->edited, screen->featureTexture());
        EXPECT_EQ(log->changed, c.edit);
        EXPECT_TRUE(screen->presetBehavior()->ignoreThumbnailsTextureChanges());
        EXPECT_TRUE(screen->progressAnimationBehavior()->isIntermediateAnimationInProgress());
        if (!c.flattenThenReset) {
            EXPECT_LE(qvtest::largestDifference(log->edited->image(), expected), 1);
        }
        window->setRootViewController(nullptr);
        screen.reset();
    }

    auto log = std::make_shared<OutcomeLog>();
    screen = std::make_shared<UndoClarityScreen>(session);
    screen->setDelegate(log);
    open();
    selectClarity();
    drag(80);
    const cv::Mat photoBefore = session->mainScreenTexture()->image();
    screen->featureTopBarDidRejectChanges(*screen->topBar());
    EXPECT_EQ(log->rejected, 1);
    EXPECT_EQ(log->accepted, 0);
    EXPECT_FALSE(log->moduleInstalledWhenTold);
    EXPECT_EQ(qvtest::largestDifference(session->mainScreenTexture()->image(), photoBefore), 0) << "the session is untouched";
}

// The availability delegate parked while the history replays comes back on every way out: after
// a replay that throws, the next undo parks it again instead of failing the parked-delegate check.
TEST_F(QVFeatureScreenUndoTest, TheParkedAvailabilityDelegateIsRestoredOnFailure) {
    open();
    selectClarity();
    drag(80);
    press(QVStateBarItemFlatten);
    drag(60);
    // Undoing the drag replays from the snapshot after the flatten, which rebuilds the processor.
    screen->failProcessorCreation = true;
    EXPECT_THROW(screen->undoState(), std::runtime_error);
    EXPECT_FALSE(screen->hasStoredAvailabilityBehaviorDelegate());
    EXPECT_EQ(screen->availabilityBehavior()->delegate().get(),
              static_cast<QVAvailabilitySyncBehaviorDelegate*>(screen.get()));
    screen->failProcessorCreation = false;

    // The notifications pair up as they should; a second "will" without its "did" is a fault.
    auto& behavior = *screen->featureUndoBehavior();
    screen->featureUndoBehaviorWillUndoWithDescription(behavior, std::nullopt);
    EXPECT_EQ(screen->availabilityBehavior()->delegate(), nullptr);
    EXPECT_THROW(screen->featureUndoBehaviorWillRedoWithDescription(behavior, std::nullopt),
                 MVInternalInconsistencyException);
    screen->featureUndoBehaviorFailed(behavior);
    EXPECT_FALSE(screen->hasStoredAvailabilityBehaviorDelegate());
    EXPECT_EQ(screen->availabilityBehavior()->delegate().get(),
              static_cast<QVAvailabilitySyncBehaviorDelegate*>(screen.get()));
}

// The texts of the steps: a preset's title stands for the presets category, resets and toggles
// use their localized forms, and untitled items give none. Misuse raises.
TEST_F(QVFeatureScreenUndoTest, StepDescriptions) {
    open();
    auto clarityItem = screen->model()->itemForKeyPath("Adjust.Clarity");
    auto presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Presets"));
    ASSERT_TRUE(clarityItem && presets);
    EXPECT_EQ(screen->playbackDescriptionForAdjustmentOfItem(clarityItem, "40"),
              std::optional<std::string>("Clarity: 40"));
    EXPECT_EQ(screen->playbackDescriptionForResetOfItem(clarityItem), std::optional<std::string>("Clarity reset"));
    EXPECT_EQ(screen->playbackDescriptionForToggleOfItem(clarityItem), std::optional<std::string>("Clarity toggle"));
    EXPECT_EQ(screen->redoDescriptionForSelectionOfItem(clarityItem), std::optional<std::string>("Clarity"));
    EXPECT_EQ(screen->undoDescriptionForSelectionOfItem(clarityItem), std::nullopt);

    QVFeaturePresetItemPtr crisp, soft;
    presets->enumerateItemsWithBlock([&](const QVFeatureItemPtr& preset, bool&) {
        if (preset->key() == "Crisp") crisp = std::dynamic_pointer_cast<QVFeaturePresetItem>(preset);
        if (preset->key() == "Soft") soft = std::dynamic_pointer_cast<QVFeaturePresetItem>(preset);
    });
    ASSERT_TRUE(crisp && soft);
    screen->presetBehavior()->setActivePresetItem(crisp);
    EXPECT_EQ(screen->playbackDescriptionForAdjustmentOfItem(presets, "80"), std::optional<std::string>("Crisp: 80"));
    EXPECT_EQ(screen->redoDescriptionForSelectionOfItem(crisp), std::optional<std::string>("Presets: Crisp"));
    screen->presetBehavior()->setActivePresetItem(nullptr);
    EXPECT_EQ(screen->playbackDescriptionForAdjustmentOfItem(presets, "80"), std::optional<std::string>("Presets: 80"));

    clarityItem->setLocalizedTitle(std::string());
    EXPECT_EQ(screen->playbackDescriptionForAdjustmentOfItem(clarityItem, "40"), std::nullopt);
    EXPECT_EQ(screen->playbackDescriptionForResetOfItem(clarityItem), std::nullopt);
    EXPECT_EQ(screen->playbackDescriptionForToggleOfItem(clarityItem), std::nullopt);
    EXPECT_EQ(screen->redoDescriptionForSelectionOfItem(clarityItem), std::nullopt);
    EXPECT_THROW((void)screen->playbackDescriptionForSelectionOfSubItem(clarityItem), MVInvalidArgumentException);
    EXPECT_EQ(screen->playbackDescriptionForSelectionOfSubItem(nullptr), std::nullopt);
    EXPECT_THROW(screen->playCustomStep(std::make_shared<QVPlaybackStep>()), MVInternalInconsistencyException);

    // A choice of a preset is one step: undone it names the preset that was chosen before, redone
    // the one chosen. (Undoing the first step of all announces the starting point instead.)
    screen->toolbarsViewController()->selectItem(soft, true, true);
    screen->toolbarsViewController()->selectItem(crisp, true, true);
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    press(QVStateBarItemUndo);
    EXPECT_EQ(shownDescription(), "Presets: Soft");
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), soft);
    EXPECT_DOUBLE_EQ(clarity(), 0.3);
    press(QVStateBarItemRedo);
    EXPECT_EQ(shownDescription(), "Presets: Crisp");
    EXPECT_DOUBLE_EQ(clarity(), 0.5);
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), crisp);
}

// A screen that hides a type never shows it, while hiding still works; the hiding behaviour
// reaches a little beyond the bar.
TEST_F(QVFeatureScreenUndoTest, HiddenStateBarItemsStayHidden) {
    screen = std::make_shared<UndoClarityScreen>(session);
    screen->hidden = {QVStateBarItemCompare};
    open();
    selectClarity();
    drag(80);
    EXPECT_TRUE(hidden(QVStateBarItemCompare));
    EXPECT_FALSE(hidden(QVStateBarItemUndo));
    screen->showStateBarItem(QVStateBarItemCompare, true);
    EXPECT_TRUE(hidden(QVStateBarItemCompare));
    screen->hideStateBarItem(QVStateBarItemUndo);
    EXPECT_TRUE(hidden(QVStateBarItemUndo));

    // The bar gets out of the way of strokes that pass within 5 points above or below it.
    const pf::EdgeInsets insets = screen->stateBarHidingBehavior()->hitAreaInsets();
    EXPECT_EQ(insets.top, -5);
    EXPECT_EQ(insets.left, 0);
    EXPECT_EQ(insets.bottom, -5);
    EXPECT_EQ(insets.right, 0);
}

// The drag belongs to the selected item while it has a value: the slider follows it (to the
// container for an option of a one-of-many value), and leaves with a category change.
TEST_F(QVFeatureScreenUndoTest, TheDragAndTheSliderFollowTheSelectedItem) {
    qvtest::TemporaryDirectory folder;
    auto events = std::make_shared<ValueEventScreen>(session);
    events->plistPath = writeUndoToneModel(folder.path());
    screen = events;
    open();
    auto sliderEvents = std::make_shared<SliderEventLog>();
    QVEventBus::observe(&QVSliderAttachedEvent::staticClass(), sliderEvents, "onAttached:");
    auto& toolbars = *screen->toolbarsViewController();
    auto adjust = screen->model()->itemForKeyPath("Adjust");
    auto clarityItem = screen->model()->itemForKeyPath("Adjust.Clarity");
    auto tone = screen->model()->itemForKeyPath("Adjust.Tone");
    auto muted = screen->model()->itemForKeyPath("Adjust.Tone.Muted");
    ASSERT_TRUE(adjust && clarityItem && tone && muted);
    const auto adjustBehavior = std::static_pointer_cast<QVFeatureInteractionProvider>(screen->adjustBehavior());

    toolbars.selectItem(adjust, true, true);
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), nullptr);
    EXPECT_EQ(screen->sliderIndicatorBehavior()->attachedItem(), nullptr);
    toolbars.selectItem(clarityItem, true, true);
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), adjustBehavior);
    EXPECT_EQ(screen->sliderIndicatorBehavior()->attachedItem(), clarityItem);

    // The screen's handlers take the value changes of the item over, in order.
    drag(40);
    ASSERT_GE(events->log.size(), 3u);
    EXPECT_EQ(events->log.front(), "began");
    EXPECT_EQ(events->log.back(), "ended");
    for (std::size_t i = 1; i + 1 < events->log.size(); ++i) EXPECT_EQ(events->log[i], "changed");

    EXPECT_TRUE(screen->isItemAdjustable(muted));
    toolbars.selectItem(muted, true, true);
    EXPECT_EQ(screen->selectedItem(), muted);
    EXPECT_EQ(screen->itemAffectedByValueAdjust(), tone);
    EXPECT_EQ(screen->sliderIndicatorBehavior()->attachedItem(), tone);
    const double saturation = screen->imageProcessor()->inputModel().get("saturation").doubleValue();
    drag(60);
    EXPECT_GT(screen->imageProcessor()->inputModel().get("saturation").doubleValue(), saturation)
        << "the drag moves the collection's value";

    toolbars.selectItem(screen->model()->itemForKeyPath("Presets"), true, true);
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), nullptr);
    EXPECT_EQ(screen->sliderIndicatorBehavior()->attachedItem(), nullptr);
    QVEventBus::removeObserver(sliderEvents.get(), &QVSliderAttachedEvent::staticClass());
    EXPECT_EQ(sliderEvents->keyPaths, (std::vector<std::string>{"Adjust.Clarity", "Adjust.Tone.Muted"}));
}

// Processor values reported by the sync behaviour: a first report (no old value) changes nothing,
// a default value leaves the default flag alone, and a changed value clears it and leaves the
// preset, which a preset applying its own values does not.
TEST_F(QVFeatureScreenUndoTest, ReportedValuesLeaveTheDefaultStateAndThePreset) {
    open();
    auto& sync = *screen->syncBehavior();
    auto preset = screen->presetBehavior()->activePresetItem();
    ASSERT_TRUE(preset) << "the screen opens on its initial preset";
    ASSERT_TRUE(screen->imageProcessorAtDefaultState());
    const pf::Value defaultClarity = screen->imageProcessor()->defaultValueForKey("clarity");
    EXPECT_EQ(screen->defaultValueForKeyPath("clarity"), defaultClarity);

    screen->syncBehaviorProcessorValueChanged(sync, "clarity", pf::Value(), pf::Value(0.7));
    EXPECT_TRUE(screen->imageProcessorAtDefaultState());
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), preset);
    screen->syncBehaviorProcessorValueChanged(sync, "sharpen", pf::Value(0.2),
                                              screen->imageProcessor()->defaultValueForKey("sharpen"));
    EXPECT_TRUE(screen->imageProcessorAtDefaultState());

    auto presets = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen->model()->itemForKeyPath("Presets"));
    QVFeaturePresetItemPtr crisp;
    presets->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
        if (item->key() == "Crisp") crisp = std::dynamic_pointer_cast<QVFeaturePresetItem>(item);
    });
    screen->toolbarsViewController()->selectItem(crisp, true, true);
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), crisp) << "a preset's own values keep it";
    EXPECT_FALSE(screen->imageProcessorAtDefaultState());
    selectClarity();
    drag(40);
    EXPECT_EQ(screen->presetBehavior()->activePresetItem(), nullptr) << "a value set by hand leaves the preset";
}

// An item turning unavailable deselects the selected item when it is that item or holds it;
// another item turning unavailable leaves the selection alone.
TEST_F(QVFeatureScreenUndoTest, UnavailabilityDeselectsWhatItHolds) {
    open();
    selectClarity();
    auto& availability = *screen->availabilityBehavior();
    auto sharpen = screen->model()->itemForKeyPath("Adjust.Sharpen");
    auto clarityItem = screen->model()->itemForKeyPath("Adjust.Clarity");
    screen->availabilitySyncBehaviorAvailabilityForItemChangedTo(availability, sharpen, false);
    EXPECT_TRUE(sharpen->isDisabled());
    EXPECT_EQ(screen->selectedItem(), clarityItem);
    screen->availabilitySyncBehaviorAvailabilityForItemChangedTo(availability, sharpen, true);
    EXPECT_FALSE(sharpen->isDisabled());
    screen->availabilitySyncBehaviorAvailabilityForItemChangedTo(availability,
                                                                 screen->model()->itemForKeyPath("Adjust"), false);
    EXPECT_EQ(screen->selectedItem(), nullptr);
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(), nullptr);
}

// A model without undo functionality has no history: the processor's transactions record
// nothing, Undo and Redo stay hidden, and Compare and accept follow the processor alone.
TEST_F(QVFeatureScreenUndoTest, AModelWithoutUndoFunctionalityHasNoHistory) {
    qvtest::TemporaryDirectory folder;
    const auto source = pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist");
    std::ifstream in(source.value_or(""));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string flag = "<key>hasUndoFunctionality</key>";
    const std::size_t at = text.find(flag);
    ASSERT_NE(at, std::string::npos);
    const std::size_t value = text.find("<true/>", at);
    text.replace(value, std::string("<true/>").size(), "<false/>");
    const auto path = folder.path() / "QVClarityNoUndoModel.plist";
    std::ofstream(path) << text;

    auto log = std::make_shared<OutcomeLog>();
    auto plain = std::make_shared<ValueEventScreen>(session);
    plain->plistPath = path;
    screen = plain;
    screen->setDelegate(log);
    open();
    EXPECT_EQ(screen->featureUndoBehavior(), nullptr);
    ASSERT_NE(screen->processorUndoBehavior(), nullptr);
    screen->toolbarsViewController()->selectItem(screen->model()->itemForKeyPath("Adjust"), true, true);
    screen->toolbarsViewController()->selectItem(screen->model()->itemForKeyPath("Adjust.Sharpen"), true, true);
    drag(60);
    EXPECT_GT(screen->imageProcessor()->inputModel().get("sharpen").doubleValue(), 0);
    EXPECT_TRUE(hidden(QVStateBarItemUndo) && hidden(QVStateBarItemRedo));
    EXPECT_FALSE(hidden(QVStateBarItemCompare));
    press(QVStateBarItemUndo);  // nothing to walk: nothing happens
    EXPECT_GT(screen->imageProcessor()->inputModel().get("sharpen").doubleValue(), 0);
    screen->featureTopBarDidAcceptChanges(*screen->topBar());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return log->accepted > 0; }, 60));
    EXPECT_EQ(log->accepted, 1);
    EXPECT_TRUE(log->changed);
}

}  // namespace QVFeatureViewControllerUndoTests_
}  // namespace
