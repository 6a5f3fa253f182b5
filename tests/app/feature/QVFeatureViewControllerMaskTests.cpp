// The feature screen's mask mode, photo drawer, colour picker, colour items and drawer mutex, over
// real processors in an offscreen window: the clarity screen for the mask, and a duo screen (the
// engine's duo processor, whose colours a colour item edits) with a photos category over a real
// photo-library folder for the picker and the drawer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/processors/effects/MVDuoProcessor.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVException.h"
#include "app/controls/QVColorPickerViewController.h"
#include "app/feature/behaviors/QVDrawerMutexBehavior.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVUserInteraction.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/library/drawer/QVNavigationController.h"
#include "app/library/drawer/QVPhotoCell.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerNavigationState.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/library/grid/QVPhotoDrawerPhotosViewController.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/PhotoDrawerTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVFeatureViewControllerMaskTests_ {

using pf::Point;

// The clarity feature's screen, with the mask's protected hooks in reach.
class MaskClarityScreen : public QVFeatureViewController {
public:
    using QVFeatureViewController::brushControlItemCollectionDeselected;
    using QVFeatureViewController::brushControlItemCollectionSelected;
    using QVFeatureViewController::QVFeatureViewController;

    std::filesystem::path modelPlistPath() const override {
        return pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist").value_or("");
    }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    }
};

// What every screen test needs: the toolkit's GL context current, the photograph as the
// session's image, and a window on the manual clock.
class FeatureScreenFixture : public qvtest::FeatureScreenTest<QVFeatureViewController> {
protected:
    void open(const std::shared_ptr<QVFeatureViewController>& s) {
        screen = s;
        window = pf::Window::make(pf::Screen::mainScreen());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frame();
    }
    void frame() { advance(1.0 / 60); }
    void settle(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) advance(0.05);
        if (window) window->layoutIfNeeded();
    }
    Point centerOf(const pf::View& view) const {
        const pf::Rect r = view.convertRectToView(view.bounds(), nullptr);
        return {r.midX(), r.midY()};
    }
    QVToolbarsViewController& toolbars() { return *screen->toolbarsViewController(); }
    QVFeatureItemPtr item(const std::string& keyPath) {
        auto found = screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    QVFeatureItemCollectionPtr category(const std::string& key) {
        return std::dynamic_pointer_cast<QVFeatureItemCollection>(item(key));
    }

};

using MaskModeTest = FeatureScreenFixture;

// The clarity processor by itself over the photograph, at the screen's values, under a mask of
// the given strength everywhere.
cv::Mat clarityUnderUniformMask(const cv::Mat& photo, const MVImageProcessor& values, unsigned char strength) {
    auto input = MVMMTexture::makeWithImage(photo);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    auto mask = MVTexture::textureWithImage(cv::Mat(68, 101, CV_8U, cv::Scalar(strength)));
    QVClarityProcessor direct(input, mask, output);
    direct.setInputModel(values.inputModel());
    direct.process();
    return output->image();
}

// Fill and Clear from the mask category's items decide where the effect shows: the whole mask
// at full strength shows what the processor makes by itself under a full mask, the cleared mask
// shows the photograph, and filling again brings the effect back.
TEST_F(MaskModeTest, FillAndClearDecideWhereTheEffectShows) {
    auto clarityScreen = std::make_shared<MaskClarityScreen>(session);
    open(clarityScreen);
    auto clarity = std::dynamic_pointer_cast<QVClarityProcessor>(screen->imageProcessor());
    ASSERT_TRUE(clarity && screen->maskBehavior());
    EXPECT_EQ(screen->maskBehavior()->maskTexture(), screen->maskTexture());
    EXPECT_DOUBLE_EQ(screen->maskBehavior()->maskToContentScalingFactor(), 2.0);
    clarity->setClarity(0.9);
    clarity->setSaturation(-0.5);
    clarity->setSharpen(0.4);

    auto mask = category("Mask");
    ASSERT_TRUE(std::dynamic_pointer_cast<QVFeatureMaskCategory>(mask));
    toolbars().selectItem(mask, true, true);
    ASSERT_EQ(screen->selectedCategory(), mask);
    const cv::Mat effect = clarityUnderUniformMask(photo, *clarity, 255);
    ASSERT_GT(qvtest::largestDifference(effect, photo), 20) << "the values change the photograph";

    // The last two steps run under a hostile ambient state: a scissor box over a corner of
    // whatever is bound. Fill and clear still reach the whole mask and leave the state as found.
    struct Step {
        const char* item;
        unsigned char maskValue;
        bool showsEffect;
        bool hostile;
    };
    for (const Step& step : {Step{"Mask.Clear", 0, false, false}, Step{"Mask.Fill", 255, true, false},
                             Step{"Mask.Clear", 0, false, true}, Step{"Mask.Fill", 255, true, true}}) {
        SCOPED_TRACE(std::string(step.item) + (step.hostile ? " under a scissor box" : ""));
        const cv::Rect2d corner(0, 0, 8, 8);
        if (step.hostile) {
            context->setScissorTestEnabled(true);
            context->setScissorBox(corner);
        }
        toolbars().selectItem(item(step.item), true, true);
        if (step.hostile) {
            EXPECT_TRUE(context->scissorTestEnabled());
            EXPECT_EQ(context->scissorBox(), corner);
            context->setScissorTestEnabled(false);
        }
        frame();
        double lowest = 0, highest = 0;
        cv::minMaxLoc(screen->maskTexture()->image(), &lowest, &highest);
        EXPECT_EQ(lowest, step.maskValue);
        EXPECT_EQ(highest, step.maskValue);
        const cv::Mat shown = screen->featureTexture()->image();
        EXPECT_LE(qvtest::largestDifference(shown, step.showsEffect ? effect : photo), 1);
    }
}

// The mask takes strokes only while the feature shows an effect, avoids the edges of the current
// input (flattened or not), and its items make it the canvas's active behaviour in their mode.
// Closing the brush controls returns to the painting item that was in use.
TEST_F(MaskModeTest, TheMaskFollowsTheEffectTheInputAndItsItems) {
    auto clarityScreen = std::make_shared<MaskClarityScreen>(session);
    open(clarityScreen);
    auto& mask = *screen->maskBehavior();
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    EXPECT_FALSE(screen->isMaskEnabled());
    EXPECT_FALSE(mask.isEnabled()) << "nothing to mask at the passthrough state";
    EXPECT_EQ(mask.delegate().get(), static_cast<QVMaskBehaviorDelegate*>(screen.get()));
    EXPECT_TRUE(mask.updateScreenOnPaint()) << "the clarity processor draws to the screen";
    EXPECT_TRUE(mask.maskAtSimpleState()) << "the screen makes its mask at full strength";
    ASSERT_EQ(mask.listeners().size(), 1u);
    EXPECT_EQ(mask.listeners().front(), screen->stateBarHider()) << "mask strokes under the state bar hide it";
    const auto tint = mask.visualizableBrush()->intensity();
    const MVVector4 categoryColour = mv_mvVector(*qv_colorForCategory(screen->model()->featureCategory()));
    EXPECT_FLOAT_EQ(tint.x, categoryColour.x);
    EXPECT_FLOAT_EQ(tint.y, categoryColour.y);
    EXPECT_FLOAT_EQ(tint.z, categoryColour.z);

    // The first change away from the passthrough state enables painting; the way back disables it.
    auto clarity = std::dynamic_pointer_cast<QVClarityProcessor>(screen->imageProcessor());
    clarity->setClarity(0.5);
    EXPECT_TRUE(mask.isEnabled());
    screen->setImageProcessorAtDefaultState(true);
    EXPECT_FALSE(mask.isEnabled());
    screen->setImageProcessorAtDefaultState(false);
    EXPECT_TRUE(mask.isEnabled());

    // Strokes avoid the edges of the current input: the photograph, then a flattened image.
    EXPECT_EQ(mask.edgeAvoidingTexture(), session->mainScreenTexture());
    auto flattened = MVTexture::textureWithPropertiesOf(*session->mainScreenTexture());
    screen->setFlattenedTexture(flattened);
    EXPECT_EQ(screen->imageProcessorInputTexture(), flattened);
    EXPECT_EQ(mask.edgeAvoidingTexture(), flattened);

    // A stroke draws straight to the screen while it lasts.
    mask.canvasBehaviorStrokeStarted(*mask.canvasBehavior());
    EXPECT_TRUE(screen->processToScreen());
    mask.canvasBehaviorStrokeEnded(*mask.canvasBehavior());
    EXPECT_FALSE(screen->processToScreen());

    toolbars().selectItem(category("Mask"), true, true);
    auto& interaction = *screen->interactionBehavior();
    EXPECT_EQ(interaction.activeBehavior(), nullptr);
    toolbars().selectItem(item("Mask.Wipe"), true, true);
    EXPECT_EQ(interaction.activeBehavior(), screen->maskBehavior());
    EXPECT_EQ(mask.brushMode(), screen->wipeBrushMode());
    toolbars().selectItem(item("Mask.Apply"), true, true);
    EXPECT_EQ(interaction.activeBehavior(), screen->maskBehavior());
    EXPECT_EQ(mask.brushMode(), screen->applyBrushMode());

    // Brush controls over the mask: opening keeps the mask active; closing hands the canvas back
    // and, after the toolbar event, reselects the item of the mode in use.
    for (const bool wiping : {true, false}) {
        SCOPED_TRACE(wiping ? "wiping" : "applying");
        mask.setBrushMode(wiping ? screen->wipeBrushMode() : screen->applyBrushMode());
        toolbars().selectItem(item("Mask.Fill"), true, true);
        interaction.setActiveBehavior(nullptr);
        clarityScreen->brushControlItemCollectionSelected();
        EXPECT_EQ(interaction.activeBehavior(), screen->maskBehavior());
        clarityScreen->brushControlItemCollectionDeselected();
        EXPECT_EQ(interaction.activeBehavior(), nullptr);
        EXPECT_EQ(screen->selectedItem(), item("Mask.Fill")) << "not before the event has finished";
        runLoop();
        EXPECT_EQ(screen->selectedItem(), item(wiping ? "Mask.Wipe" : "Mask.Apply"));
    }

    // Outside the mask category the brush controls leave the canvas alone.
    toolbars().selectItem(category("Adjust"), true, true);
    interaction.setActiveBehavior(nullptr);
    clarityScreen->brushControlItemCollectionSelected();
    EXPECT_EQ(interaction.activeBehavior(), nullptr);
    frame();
}

// The mask's Size item reads where the brushes are (their middle, "50") and follows every new
// brush of the mask, a reset among them; Strength shows its own preview panel, which follows the
// slider.
TEST_F(MaskModeTest, TheBrushItemsFollowTheMaskBrushesAndStrengthShowsAPreview) {
    open(std::make_shared<MaskClarityScreen>(session));
    auto mask = screen->maskBehavior();
    std::dynamic_pointer_cast<QVClarityProcessor>(screen->imageProcessor())->setClarity(0.5);
    toolbars().selectItem(category("Mask"), true, true);
    frame();
    auto size = item("Mask.Brush.BrushSize");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->presentableValue(), std::optional<std::string>("50")) << "the brushes open in the middle";
    EXPECT_DOUBLE_EQ(mask->paintingBrush()->scale(), 0.75);

    screen->brushControlBehavior()->setBrushSize(1);
    EXPECT_EQ(size->presentableValue(), std::optional<std::string>("100"));
    EXPECT_DOUBLE_EQ(mask->paintingBrush()->scale(), 1);
    ASSERT_TRUE(screen->perform("brushSizeReset").ok());
    EXPECT_DOUBLE_EQ(mask->paintingBrush()->scale(), 0.75);
    EXPECT_EQ(size->presentableValue(), std::optional<std::string>("50")) << "the reset item still reads the old size";

    // Strength: the panel comes up with the strength's preview brush and follows the slider.
    ASSERT_TRUE(screen->brushOverlayDrawer()) << "the mask category brings the panel";
    ASSERT_TRUE(screen->perform("brushStrengthSelected").ok());
    settle(0.2);
    EXPECT_TRUE(screen->shouldDrawBrushOverlay());
    EXPECT_EQ(screen->brushOverlayDrawer()->brush(), mask->strengthPreviewBrush());
    mask->setBrushStrength(0.4);
    ASSERT_TRUE(screen->perform("brushStrengthValueChanged:", {pf::Value(0.4)}).ok());
    EXPECT_DOUBLE_EQ(screen->brushOverlayDrawer()->brush()->scale(), mask->paintingBrush()->scale());
    ASSERT_TRUE(screen->perform("brushStrengthDeselected").ok());
    settle(0.2);
    EXPECT_FALSE(screen->shouldDrawBrushOverlay());
}

// A masked screen over a photo whose half-size mask is large enough for the texture pool.
class PooledMaskTest : public FeatureScreenFixture {
protected:
    cv::Size photoSize() const override { return cv::Size(2400, 1800); }
};

// The storage of the first screen's output and mask is made on the GPU queue ahead of the screen,
// which then takes both instead of making its own on the main thread, and its mask still starts
// at full strength everywhere.
TEST_F(PooledMaskTest, TheMaskStorageMadeAheadIsTakenAndStartsAtFullStrength) {
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    ASSERT_TRUE(queue);
    MVGLTexturePool::purge();
    ASSERT_EQ(MVGLTexturePool::parkedCount(), 0u);
    QVFeatureViewController::reserveFeatureTextureStorage(*session->mainScreenTexture());
    // The queue is serial: an empty block after the reservation returns once it has run.
    ASSERT_TRUE(queue->runSyncIfNotPaused([] {}));
    EXPECT_EQ(MVGLTexturePool::parkedCount(), 2u) << "the output's and the mask's storage";

    auto masked = std::make_shared<MaskClarityScreen>(session);
    // Loading the screen makes its textures; its frames later keep working textures of their own.
    masked->loadViewIfNeeded();
    EXPECT_EQ(MVGLTexturePool::parkedCount(), 0u) << "the screen took both";
    open(masked);
    ASSERT_TRUE(screen->maskTexture());
    EXPECT_EQ(screen->maskTexture()->size(), cv::Size2d(1200, 900));
    const cv::Mat mask = screen->maskTexture()->image();
    ASSERT_EQ(mask.size(), cv::Size(1200, 900));
    cv::Mat gray;
    if (mask.channels() == 1)
        gray = mask;
    else
        cv::extractChannel(mask, gray, 0);
    double lowest = 0, highest = 0;
    cv::minMaxLoc(gray, &lowest, &highest);
    EXPECT_EQ(lowest, 255);
    EXPECT_EQ(highest, 255);
}

// --- The duo screen: colour items, the colour picker and the photo drawer.

// A photos category of a class of its own: it brings its own drawer, so the screen makes none.
class OwnDrawerPhotosCategory : public QVFeaturePhotosCategory {
    PF_CLASS(OwnDrawerPhotosCategory, QVFeaturePhotosCategory)
public:
    using QVFeaturePhotosCategory::QVFeaturePhotosCategory;
};

// A duo feature: "Blue" opens the picker for itself, "Red" acts on the opacity item and toggles
// the picker; then the photos category of the given type, when there is one.
std::string duoModelText(const std::string& photosType) {
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>key</key><string>QVDuoTestModel</string><key>title</key><string>Duo</string>
<key>featureCategory</key><string>QVCategoryImage</string>
<key>featureProcessorClass</key><string>MVDuoProcessor</string>
<key>hasColorPicker</key><true/>
<key>categories</key><array>
<dict><key>key</key><string>Colors</string><key>items</key><array>
<dict><key>key</key><string>Blue</string><key>type</key><string>QVFeatureColorItem</string>
<key>actionItem</key><string>Blue</string><key>targetObjectValueKeyPath</key><string>blueColor</string></dict>
<dict><key>key</key><string>Red</string><key>type</key><string>QVFeatureColorItem</string>
<key>actionItem</key><string>Opacity</string><key>targetObjectValueKeyPath</key><string>redColor</string></dict>
<dict><key>key</key><string>Opacity</string><key>type</key><string>QVFeatureValueItem</string>
<key>targetObjectValueKeyPath</key><string>opacity</string></dict>
</array></dict>)";
    if (!photosType.empty())
        text += "<dict><key>key</key><string>Photos</string><key>type</key><string>" + photosType + "</string></dict>";
    text += "</array></dict></plist>\n";
    return text;
}

// The duo screen applies the picked colour to the item's colour and logs each undo step it is
// asked to open and close.
class DuoScreen : public QVFeatureViewController {
public:
    using QVFeatureViewController::QVFeatureViewController;

    std::filesystem::path modelPlistPath() const override { return plistPath; }
    std::shared_ptr<MVImageProcessor> createImageProcessor() override {
        return std::make_shared<MVDuoProcessor>(imageProcessorInputTexture(), featureTexture());
    }
    MVDuoProcessor& duo() { return dynamic_cast<MVDuoProcessor&>(*imageProcessor()); }
    void colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) override {
        if (!activeColorItem()) return;
        if (activeColorItem()->key() == "Blue") duo().setBlueColor(mv_mvVector(color));
        if (activeColorItem()->key() == "Red") duo().setRedColor(mv_mvVector(color));
        mvView()->setNeedsDisplayContent();
    }

    std::filesystem::path plistPath;
    std::vector<std::string> steps;

protected:
    void beginColorChangeTransaction(const std::optional<std::string>& description) override {
        steps.push_back("begin " + description.value_or("(none)"));
        QVFeatureViewController::beginColorChangeTransaction(description);
    }
    void endColorChangeTransaction(const std::optional<std::string>& description) override {
        steps.push_back("end " + description.value_or("(none)"));
        QVFeatureViewController::endColorChangeTransaction(description);
    }
};

// The processor undo behaviour's view of the duo screen: its input model is the whole state.
class DuoUndoDelegate : public QVProcessorUndoBehaviorDelegate, public QVFeatureUndoBehaviorDelegate {
public:
    explicit DuoUndoDelegate(std::shared_ptr<DuoScreen> s) : screen(std::move(s)) {}
    void replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>&) override {}
    void recreateImageProcessor() override {}
    void resetImageProcessor() override { screen->imageProcessor()->resetInputModel(); }
    std::shared_ptr<pf::Object> presetItemWithUniqueIdentifier(const std::optional<std::string>&) override {
        return nullptr;
    }
    std::optional<std::string> uniqueIdentifierForPresetItem(const std::shared_ptr<pf::Object>&) override {
        return std::nullopt;
    }
    pf::Dictionary imageProcessorInputModel() override { return screen->imageProcessor()->inputModel(); }
    void setImageProcessorInputModel(const pf::Dictionary& model) override {
        screen->imageProcessor()->setInputModel(model);
    }
    std::shared_ptr<pf::Object> imageProcessorPresetItem() override { return nullptr; }
    void setImageProcessorPresetItem(const std::shared_ptr<pf::Object>&) override {}
    double imageProcessorPresetIntensity() override { return 1; }
    void setImageProcessorPresetIntensity(double) override {}
    bool isUsingInitialInputTexture() override { return true; }
    std::shared_ptr<MVTexture> imageProcessorInputTexture() override { return screen->imageProcessorInputTexture(); }

    void featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior&,
                                                    const std::optional<std::string>& description) override {
        replayed.push_back("undo " + description.value_or("(none)"));
    }
    void featureUndoBehaviorWillRedoWithDescription(QVFeatureUndoBehavior&,
                                                    const std::optional<std::string>& description) override {
        replayed.push_back("redo " + description.value_or("(none)"));
    }
    void featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior&, const std::optional<std::string>&) override {
    }
    void featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior&, const std::optional<std::string>&) override {
    }
    void featureUndoBehaviorFailed(QVFeatureUndoBehavior&) override { replayed.push_back("failed"); }

    std::shared_ptr<DuoScreen> screen;
    std::vector<std::string> replayed;
};

// A phone on the manual clock over a real photo-library folder (a camera roll of three photos),
// with sessions in a store in a temporary folder.
class DuoScreenTest : public FeatureScreenFixture {
protected:
    void SetUp() override {
        FeatureScreenFixture::SetUp();
        MVDuoProcessor::staticClass();
        QVFeaturePhotosCategory::staticClass();
        OwnDrawerPhotosCategory::staticClass();
        savedProfile = *pf::DeviceProfile::current();
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = pf::Size{375, 667};
        p.scale = p.nativeScale = 2;
        pf::DeviceProfile::setCurrent(p);
        pf::AppFolders::setRootOverride(home.path());
        pf::phototest::copyFixture("building.jpg", library.path() / "Camera Roll" / "building.jpg", 10);
        pf::phototest::copyFixture("fruits.jpg", library.path() / "Camera Roll" / "fruits.jpg", 20);
        pf::phototest::copyFixture("leuvenA.jpg", library.path() / "Camera Roll" / "leuven.jpg", 30);
        photoLibrary = *pf::PhotoLibrary::libraryWithRootDirectory(library.path());
        module->adapter = std::make_shared<QVPhotosFetchingAdapter>(photoLibrary);
        QVPhotosAssetCache::setSharedCache(QVPhotosAssetCache::make(module->adapter));
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        manager = std::make_shared<QVProjectsManager>(storage);
        module->saved = QVSavedProjects::make(manager, QVEventBus::instance());
        module->unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
        module->keyProjects = QVKeyProjects::make(manager, storage, QVEventBus::instance());
        injector->addModule(module);
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
    }
    void TearDown() override {
        FeatureScreenFixture::TearDown();
        photoLibrary->changeQueue()->sync([] {});
        runLoop();
        QVPhotosAssetCache::setSharedCache(nullptr);
        pf::Injector::setDefaultInjector(previousInjector);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    std::shared_ptr<DuoScreen> openDuo(const std::string& photosType = "QVFeaturePhotosCategory",
                                       std::shared_ptr<QVNavigationState> navigation = nullptr) {
        auto duo = std::make_shared<DuoScreen>(session, std::move(navigation));
        duo->plistPath = home.path() / "QVDuoTestModel.plist";
        std::ofstream(duo->plistPath) << duoModelText(photosType);
        open(duo);
        touches = std::make_unique<pf::TouchSynthesizer>(window);
        settle(0.5);
        return duo;
    }
    std::shared_ptr<QVFeatureColorItem> colorItem(const std::string& keyPath) {
        return std::dynamic_pointer_cast<QVFeatureColorItem>(item(keyPath));
    }
    // Library work runs on its queues in real time; the manual clock moves along while waiting.
    bool waitFor(const std::function<bool()>& done) {
        return pf::RunLoop::main()->runUntil(
            [&] {
                clock->advance(0.05);
                if (window) window->layoutIfNeeded();
                return done();
            },
            20);
    }
    // A finger drags from `from` by `by` in `steps` frames and stays down.
    void drag(Point from, Point by, int steps) {
        touches->touchDown(1, from);
        for (int i = 1; i <= steps; ++i) {
            advance(1.0 / 60);
            touches->touchMove(1, {from.x + by.x * i / steps, from.y + by.y * i / steps});
            touches->endInputFrame();
        }
        advance(1.0 / 60);
    }
    // The duo processor by itself over the photograph at the screen's values.
    cv::Mat duoReference(const MVImageProcessor& values) const {
        auto input = MVMMTexture::makeWithImage(photo);
        auto output = MVTexture::textureWithPropertiesOf(*input);
        MVDuoProcessor direct(input, output);
        direct.setInputModel(values.inputModel());
        direct.process();
        return output->image();
    }

    pf::DeviceProfile savedProfile;
    qvtest::TemporaryDirectory home{"quarvel-duo-home"};
    qvtest::TemporaryDirectory library{"quarvel-duo-library"};
    std::shared_ptr<pf::PhotoLibrary> photoLibrary;
    std::shared_ptr<pf::NotificationCenter> center;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<qvtest::PhotoDrawerModule> module = std::make_shared<qvtest::PhotoDrawerModule>();
    std::shared_ptr<pf::Injector> injector = std::make_shared<pf::Injector>();
    std::shared_ptr<pf::Injector> previousInjector;
    std::unique_ptr<pf::TouchSynthesizer> touches;
};

// Selecting the colour item opens the picker in place of the state bar; a swatch tapped in the
// picker is one undo step named after the item, and the colour reaches the processor, whose
// output is what the duo processor renders by itself at that colour. A long press on the item
// resets the colour and the picker follows it.
TEST_F(DuoScreenTest, AColourItemOpensThePickerAndItsChangeReachesTheProcessor) {
    auto duo = openDuo();
    auto& picker = *screen->colorPicker();
    ASSERT_TRUE(screen->colorPicker());
    EXPECT_TRUE(picker.hidden()) << "the picker starts hidden";
    // The screen's history as the undo integration wires it.
    auto undoDelegate = std::make_shared<DuoUndoDelegate>(duo);
    auto history = QVFeatureUndoBehavior::make();
    history->setDelegate(undoDelegate);
    auto processorUndo = std::make_shared<QVProcessorUndoBehavior>();
    processorUndo->setDelegate(undoDelegate);
    history->registerProvider(processorUndo);
    screen->setProcessorUndoBehavior(processorUndo);
    EXPECT_EQ(picker.parentViewController().get(), screen.get());
    EXPECT_EQ(picker.view()->superview(), screen->qv_containerView(QVFeatureViewController::kDrawersContainer));
    EXPECT_EQ(picker.delegate().get(), static_cast<QVColorPickerViewControllerDelegate*>(screen.get()));
    EXPECT_EQ(picker.primaryColor(), qv_colorForCategory(screen->model()->featureCategory()));
    EXPECT_EQ(picker.backgroundColor(), qv_darkOverlayColorForCategory(screen->model()->featureCategory()));

    duo->duo().setOpacity(1);
    screen->mvView()->setNeedsDisplayContent();
    frame();
    const cv::Mat before = screen->featureTexture()->image();

    auto blue = colorItem("Colors.Blue");
    toolbars().selectItem(category("Colors"), true, true);
    toolbars().selectItem(blue, true, true);
    settle(0.3);
    EXPECT_FALSE(picker.hidden());
    EXPECT_TRUE(screen->stateBar()->isHidden());
    EXPECT_EQ(screen->activeColorItem(), blue);
    EXPECT_EQ(screen->selectedColorItem(), blue);
    // The picker covers the canvas above the toolbars.
    const pf::Rect pickerFrame = picker.view()->convertRectToView(picker.view()->bounds(), nullptr);
    const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
    const pf::Rect bars = toolbars().view()->convertRectToView(toolbars().view()->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(pickerFrame.minY(), canvas.minY());
    EXPECT_DOUBLE_EQ(pickerFrame.maxY(), bars.minY());
    EXPECT_DOUBLE_EQ(pickerFrame.width(), bars.width());

    auto swatch = picker.colorsView()->cellForItemAtIndexPath(pf::IndexPath::make(3, 2));
    ASSERT_TRUE(swatch);
    touches->tap(centerOf(*swatch));
    settle(0.3);
    const MVVector4 picked = mv_mvVector(picker.color());
    const MVVector4 applied = duo->duo().blueColor();
    EXPECT_NEAR(applied.x, picked.x, 1e-6);
    EXPECT_NEAR(applied.y, picked.y, 1e-6);
    EXPECT_NEAR(applied.z, picked.z, 1e-6);
    EXPECT_GT(std::abs(applied.x - 0) + std::abs(applied.y - 0) + std::abs(applied.z - 1), 0.1)
        << "the swatch is not the default blue";
    const std::string change = qv_changeDescriptionForAction(std::string("Blue")).value_or("?");
    EXPECT_EQ(duo->steps, (std::vector<std::string>{"begin " + change, "end " + change}));
    EXPECT_EQ(screen->colorItemForCurrentChange(), nullptr);
    EXPECT_EQ(processorUndo->openTransactionCount(), 0u);
    frame();
    const cv::Mat after = screen->featureTexture()->image();
    EXPECT_GT(qvtest::largestDifference(after, before), 10);
    EXPECT_LE(qvtest::largestDifference(after, duoReference(duo->duo())), 1);
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "feature_screen_color_picker");

    // The change is one step: undo brings the default blue back, redo the picked colour.
    ASSERT_TRUE(history->canUndo());
    ASSERT_TRUE(history->undo().ok());
    EXPECT_FLOAT_EQ(duo->duo().blueColor().z, 1);
    EXPECT_FLOAT_EQ(duo->duo().blueColor().x, 0);
    EXPECT_FALSE(history->canUndo()) << "one step for the whole change";
    ASSERT_TRUE(history->redo().ok());
    EXPECT_NEAR(duo->duo().blueColor().x, picked.x, 1e-6);
    // Undo names the state it returns to (here the start); redo names the change.
    ASSERT_EQ(undoDelegate->replayed.size(), 2u);
    EXPECT_EQ(undoDelegate->replayed[1], "redo " + change);
    screen->setProcessorUndoBehavior(nullptr);

    // The item's colour follows the processor, and a reset brings both back to the default.
    auto shown = blue->presentableColor().structValue<pf::Color>();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->red, picked.x, 1e-6);
    screen->toolbarViewControllerDidLongPressItem(toolbars(), blue);
    settle(0.5);
    const MVVector4 reset = duo->duo().blueColor();
    EXPECT_FLOAT_EQ(reset.z, 1);
    EXPECT_FLOAT_EQ(reset.x, 0);
    const MVVector4 inPicker = mv_mvVector(picker.color());
    EXPECT_NEAR(inPicker.x, 0, 0.01);
    EXPECT_NEAR(inPicker.y, 0, 0.01);
    EXPECT_NEAR(inPicker.z, 1, 0.01);

    // The drawer pulled open by its handle is dragged shut by a pan on the top bar's title.
    drag(centerOf(*picker.drawerView()->handleView()), {0, -400}, 10);
    touches->touchUp(1);
    settle(1.0);
    ASSERT_TRUE(picker.isDrawerOpen());
    drag(centerOf(*screen->topBar()), {0, 400}, 10);
    touches->touchUp(1);
    settle(1.0);
    EXPECT_FALSE(picker.isDrawerOpen());
}

// Showing and hiding: an item acting on itself shows the picker on selection and hides it on
// deselection; one acting on another item toggles it on each selection; the state bar is hidden
// exactly while the picker shows. A change is described by the item it began on, and a change
// with no item has no description.
TEST_F(DuoScreenTest, ColourItemsShowHideAndToggleThePickerAndNameTheirSteps) {
    auto duo = openDuo("");
    auto& picker = *screen->colorPicker();
    auto blue = colorItem("Colors.Blue");
    auto red = colorItem("Colors.Red");
    ASSERT_TRUE(blue && red);
    toolbars().selectItem(category("Colors"), true, true);
    auto expectShown = [&](bool shown, const std::shared_ptr<QVFeatureColorItem>& active, const char* when) {
        EXPECT_EQ(picker.hidden(), !shown) << when;
        EXPECT_EQ(screen->stateBar()->isHidden(), shown) << when;
        EXPECT_EQ(screen->activeColorItem(), active) << when;
    };
    screen->toolbarViewControllerDidSelectItem(toolbars(), blue);
    expectShown(true, blue, "Blue selected");
    screen->toolbarViewControllerDidSelectItem(toolbars(), blue);
    expectShown(true, blue, "Blue selected again");
    screen->toolbarViewControllerWillDeselectItem(toolbars(), blue);
    expectShown(false, nullptr, "Blue deselected");

    screen->toolbarViewControllerDidSelectItem(toolbars(), red);
    expectShown(true, red, "Red selected");
    screen->toolbarViewControllerWillDeselectItem(toolbars(), red);
    expectShown(true, red, "Red deselected: it does not hide the picker");
    screen->toolbarViewControllerDidSelectItem(toolbars(), red);
    expectShown(false, nullptr, "Red selected again");

    // A change that began on Blue is Blue's at both ends, though Red became active meanwhile.
    screen->showColorPickerForItem(blue);
    screen->colorPickerColorChangeBegan(picker);
    EXPECT_EQ(screen->colorItemForCurrentChange(), blue);
    screen->showColorPickerForItem(red);
    screen->colorPickerColorChangeEnded(picker);
    const std::string blueChange = qv_changeDescriptionForAction(std::string("Blue")).value_or("?");
    EXPECT_EQ(duo->steps, (std::vector<std::string>{"begin " + blueChange, "end " + blueChange}));

    duo->steps.clear();
    screen->hideColorPicker();
    screen->colorPickerColorChangeBegan(picker);
    screen->colorPickerColorChangeEnded(picker);
    EXPECT_EQ(duo->steps, (std::vector<std::string>{"begin (none)", "end (none)"}));
    EXPECT_EQ(QVFeatureViewController::playbackDescriptionForColorChangeOfItemWithTitle(std::nullopt), std::nullopt);
}

// The photo drawer belongs to a model whose photos category is of exactly that class; it starts
// hidden and comes with the photos category.
TEST_F(DuoScreenTest, OnlyAnExactPhotosCategoryBringsTheDrawer) {
    struct Case {
        const char* type;
        bool drawer;
    };
    for (const Case& c :
         {Case{"QVFeaturePhotosCategory", true}, Case{"OwnDrawerPhotosCategory", false}, Case{"", false}}) {
        SCOPED_TRACE(*c.type ? c.type : "no photos category");
        openDuo(c.type);
        if (*c.type) {
            auto photos = screen->model()->itemForKeyPath("Photos");
            ASSERT_TRUE(photos);
            EXPECT_EQ(photos->className(), c.type) << "the model holds a category of the type written";
        }
        ASSERT_EQ(screen->photoDrawerBehavior() != nullptr, c.drawer);
        const auto& mutexed = screen->drawerMutexBehavior()->drawerBehaviors();
        std::vector<std::shared_ptr<QVDrawerBehavior>> expected;
        if (screen->helpDrawerBehavior()) expected.push_back(screen->helpDrawerBehavior());
        if (c.drawer) expected.push_back(screen->photoDrawerBehavior());
        expected.push_back(screen->colorPicker());
        EXPECT_EQ(mutexed, expected) << "the help drawer first, the photo drawer before the colour picker";
        EXPECT_EQ(screen->photoDrawerNavigationState() != nullptr, c.drawer);
        if (c.drawer) {
            EXPECT_TRUE(screen->photoDrawerBehavior()->isHidden());
            toolbars().selectItem(category("Photos"), true, true);
            EXPECT_FALSE(screen->photoDrawerBehavior()->isHidden());
            toolbars().selectItem(category("Colors"), true, true);
            EXPECT_TRUE(screen->photoDrawerBehavior()->isHidden());
        }
        window->setRootViewController(nullptr);
        screen.reset();
    }
}

// Drag the drawer's handle up and pick a photo: while the drawer is dragged the colour picker's
// drawer cannot be, the drawer closes on the pick, and the screen selects that photo's item.
TEST_F(DuoScreenTest, ThePhotoDrawerOpensByDragAndPicksAPhotoWhileThePickerWaits) {
    openDuo();
    auto& behavior = *screen->photoDrawerBehavior();
    auto drawer = behavior.photoDrawerViewController();
    auto& picker = *screen->colorPicker();
    toolbars().selectItem(category("Photos"), true, true);
    settle(0.3);
    EXPECT_TRUE(behavior.isDrawerInteractionEnabled());
    EXPECT_TRUE(picker.isDrawerInteractionEnabled());

    const Point handle = centerOf(*drawer->handleView());
    const double travel = drawer->drawerView()->bounds().size.height;
    drag(handle, {0, -travel * 0.3}, 10);
    EXPECT_TRUE(behavior.isDrawerInteractionInProgress());
    EXPECT_EQ(screen->drawerMutexBehavior()->interactingDrawerBehavior(), screen->photoDrawerBehavior());
    EXPECT_FALSE(picker.isDrawerInteractionEnabled()) << "one drawer at a time";
    touches->touchMove(1, {handle.x, handle.y - travel * 0.7});
    touches->touchUp(1);
    settle(1.0);
    EXPECT_TRUE(behavior.isOpen());

    auto cameraRoll =
        std::dynamic_pointer_cast<QVPhotosViewController>(drawer->photosNavigationController()->topViewController());
    ASSERT_TRUE(cameraRoll);
    auto photos = std::dynamic_pointer_cast<QVFeatureItemCollection>(item("Photos"));
    std::shared_ptr<QVPhotoCell> cell;
    ASSERT_TRUE(waitFor([&]() -> bool {
        cameraRoll->view()->layoutIfNeeded();
        cameraRoll->selectorView()->collectionView()->layoutIfNeeded();
        cell = nullptr;
        for (const auto& visible : cameraRoll->selectorView()->collectionView()->visibleCells())
            if (auto c = std::dynamic_pointer_cast<QVPhotoCell>(visible); c && c->asset()) cell = c;
        if (!cell || photos->items().empty()) return false;
        // The screen can select the pick only once the photos category lists that photo: its
        // items arrive from the library's queue apart from the drawer's cells.
        const auto front = QVAssetFront::frontWithSourceAsset(cell->asset());
        bool listed = false;
        photos->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool& stop) {
            auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
            listed = stop = photo && photo->assetFront() && photo->assetFront()->isEqual(*front);
        });
        return listed;
    })) << "no photo in the drawer that the photos category lists";
    auto picked = cell->asset();
    touches->tap(centerOf(*cell));
    settle(1.0);
    EXPECT_FALSE(behavior.isOpen());
    EXPECT_FALSE(behavior.isDrawerInteractionInProgress());
    EXPECT_TRUE(picker.isDrawerInteractionEnabled()) << "the picker's drawer is free again";
    auto chosen = std::dynamic_pointer_cast<QVFeaturePhotoItem>(screen->selectedItem());
    ASSERT_TRUE(chosen) << "the screen selected the picked photo's item";
    EXPECT_TRUE(chosen->assetFront()->isEqual(*picked));
}

// The drawer starts from the photo drawer state the screen is opened with, and hands its state
// on for the next screen.
TEST_F(DuoScreenTest, ThePhotoDrawerStartsFromTheCarriedStateAndHandsItOn) {
    auto trip = QVPhotosAssetCollectionProvider::providerWithCameraRoll();
    auto carried = QVNavigationState::navigationStateWithMVViewState(
        std::nullopt, QVPhotoDrawerNavigationState::navigationStateWithProvidersStack(
                          {{QVPhotosAssetCollectionProvider::providerWithRootAssetCollection()}, {trip}}));
    openDuo("QVFeaturePhotosCategory", carried);
    auto navigation = screen->photoDrawerBehavior()->photoDrawerViewController()->photosNavigationController();
    ASSERT_EQ(navigation->viewControllers().size(), 3u) << "the root, the albums and the carried album";
    auto state = screen->photoDrawerNavigationState();
    ASSERT_TRUE(state);
    ASSERT_EQ(state->providersStack().size(), 2u);
    EXPECT_EQ(state->providersStack()[1].front(), trip);
}

}  // namespace QVFeatureViewControllerMaskTests_
}  // namespace
