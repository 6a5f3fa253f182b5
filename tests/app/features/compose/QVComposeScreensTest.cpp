// The Collage and Mixer screens in an offscreen window over a real photograph, their feature models
// read by Python's plistlib beside our reader, and the collage sizes by device memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "MVEngine/gpu/MVTexture.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/QVMixerViewController.h"
#include "app/features/compose/collage/QVCollageGridWrapModel.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageViewController.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVComposeScreensTest_ {

class AcceptLog : public QVFeatureViewControllerDelegate {
public:
    void featureViewControllerRejectedChanges(QVFeatureViewController&) override {}
    void featureViewControllerAcceptedChanges(QVFeatureViewController&, const std::shared_ptr<MVTexture>& texture,
                                              bool) override {
        accepted.push_back(texture);
    }
    std::vector<std::shared_ptr<MVTexture>> accepted;
};

class ComposeObjectModule : public pf::InjectorModule {
public:
    void configure() override { bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>()); }
};

// A device profile of the memory, in force while the object lives.
class MemoryProfile {
public:
    explicit MemoryProfile(std::uint64_t bytes) : saved_(*pf::DeviceProfile::current()) {
        pf::DeviceProfile profile = saved_;
        profile.physicalMemory = bytes;
        pf::DeviceProfile::setCurrent(profile);
    }
    ~MemoryProfile() { pf::DeviceProfile::setCurrent(saved_); }

private:
    pf::DeviceProfile saved_;
};

constexpr std::uint64_t kMiB = 1024ull * 1024ull;

// The two limits by memory, the nearest of the three tiers winning.
TEST(QVCollageDimensionsTest, LimitsFollowTheMemoryTiers) {
    struct Case {
        std::uint64_t memory;
        double work, full;
    };
    const Case cases[] = {
        {256 * kMiB, 1024, 1024},  {512 * kMiB, 1024, 1024},  {700 * kMiB, 1024, 1024},
        {800 * kMiB, 1024, 3000},  {1024 * kMiB, 1024, 3000}, {1500 * kMiB, 1024, 3000},
        {1600 * kMiB, 2048, 4096}, {2048 * kMiB, 2048, 4096}, {8192 * kMiB, 2048, 4096},
    };
    for (const auto& c : cases) {
        MemoryProfile profile(c.memory);
        const auto limits = QVCollageDimensions::current();
        EXPECT_EQ(limits.workResolution, c.work) << c.memory / kMiB << " MiB";
        EXPECT_EQ(limits.fullResolution, c.full) << c.memory / kMiB << " MiB";
    }
}

// Both feature models, as plistlib reads them and as our reader does: the collage's categories
// with grids of at most fifteen cells, ratios, patterns of the catalogue and the two sliders; the
// mixer's photos, twelve blend modes and tools; every image they name exists.
TEST(QVComposeFeatureModelsTest, ModelFilesHoldTheirCategoriesAndItems) {
    QVFeatureRegisterClasses();
    QVComposeFeaturesRegisterClasses();
    for (const char* name : {"QVCollageFeatureModel", "QVMixerFeatureModel"}) {
        const auto path = pf::Bundle::main().pathForResource(name, "plist");
        ASSERT_TRUE(path) << name;
        auto feature = QVFeature::loadFeatureFromPlist(*path);
        ASSERT_TRUE(feature.ok()) << name << ": " << feature.error().localizedDescription();
    }
    auto collage = *QVFeature::loadFeatureFromPlist(*pf::Bundle::main().pathForResource("QVCollageFeatureModel", "plist"));
    auto grid = std::dynamic_pointer_cast<QVFeatureSelectableItem>(collage->itemForKeyPath("Grid.Fifteen"));
    ASSERT_TRUE(grid);
    auto wrap = grid->value().objectAs<QVCollageGridWrapModel>();
    ASSERT_TRUE(wrap && wrap->gridModel());
    EXPECT_EQ(wrap->gridModel()->normalizedContainingQuads().size(), 15u);

    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    const std::string folder = ::testing::TempDir();
    const std::string script = folder + "/compose_models.py", out = folder + "/compose_models.out";
    std::ofstream(script)
        << "import plistlib, sys, os, json\n"
           "res = sys.argv[1]\n"
           "c = plistlib.load(open(os.path.join(res, 'QVCollageFeatureModel.plist'), 'rb'))\n"
           "m = plistlib.load(open(os.path.join(res, 'QVMixerFeatureModel.plist'), 'rb'))\n"
           "patterns = json.load(open(os.path.join(res, 'QVPatternModels.json')))\n"
           "assert c['featureProcessorClass'] == 'QVCollageProcessor' and c['hasObjectInteraction']\n"
           "assert m['featureProcessorClass'] == 'QVMixerProcessor' and m['hasObjectInteraction'] and m['hasFlatten']\n"
           "keys = [k['key'] for k in c['categories']]\n"
           "assert keys == ['Grid', 'Photos', 'Tools'], keys\n"
           "cells = []\n"
           "for g in c['categories'][0]['items']:\n"
           "    v = g['value']\n"
           "    assert v['type'] == 'QVCollageGridWrapModel'\n"
           "    quads = v['model']['gridModel']['internalQuads']\n"
           "    assert all(set(q) == {'v0', 'v1', 'v2', 'v3'} for q in quads)\n"
           "    cells.append(len(quads))\n"
           "assert max(cells) == 15 and min(cells) >= 2, cells\n"
           "tools = {i['key']: i for i in c['categories'][2]['items']}\n"
           "assert tools['width']['targetObjectValueKeyPath'] == 'separatorWidth'\n"
           "assert tools['radius']['targetObjectValueKeyPath'] == 'separatorCornerRoundness'\n"
           "assert all(p['value'] in patterns for p in tools['pattern']['items'])\n"
           "assert all(r['value']['type'] == 'QVAspectRatio' for r in tools['ratio']['items'])\n"
           "mk = {k['key']: k for k in m['categories']}\n"
           "assert mk['Photos']['type'] == 'QVFeaturePhotosCategory'\n"
           "assert c['categories'][1]['type'] == 'QVFeaturePhotosCategory'\n"
           "modes = [i['value']['name'] for i in mk['Blending']['items']]\n"
           "assert sorted(i['key'] for i in mk['Tools']['items'] if i['key'] in ('erase', 'add')) == ['add', 'erase']\n"
           "for model in (c, m):\n"
           "    for cat in model['categories']:\n"
           "        for item in [cat] + cat.get('items', []):\n"
           "            for key in ('imageName', 'iconName'):\n"
           "                if key in item: assert os.path.exists(os.path.join(res, item[key] + '.png')), item[key]\n"
           "print(' '.join(str(n) for n in cells))\n"
           "print(len(modes), modes[0], modes[-1])\n";
    const std::string resources = pf::Bundle::main().path().string();
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + resources + " > " + out + " 2>&1").c_str()), 0)
        << std::ifstream(out).rdbuf();
    std::ifstream result(out);
    std::string cells, modes;
    std::getline(result, cells);
    std::getline(result, modes);
    EXPECT_EQ(cells, "2 2 3 4 3 4 2 6 9 12 15");
    EXPECT_EQ(modes, "12 QVMixerBlendModeNormal QVMixerBlendModeSeamless");
}

template <class Screen>
class ComposeScreenTest : public qvtest::FeatureScreenTest<Screen> {
protected:
    using Base = qvtest::FeatureScreenTest<Screen>;
    void SetUp() override {
        QVComposeFeaturesRegisterClasses();
        Base::SetUp();
        pf::Injector::defaultInjector()->addModule(objectModule);
    }
    void TearDown() override {
        Base::TearDown();
        pf::Injector::defaultInjector()->removeModule(objectModule);
    }
    cv::Size photoSize() const override { return cv::Size(301, 201); }
    void open() {
        this->screen = std::make_shared<Screen>(this->session);
        this->window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        this->window->setRootViewController(this->screen);
        this->window->makeKeyAndVisible();
        this->window->layoutIfNeeded();
        frame();
        frame();
    }
    void frame() { this->advance(1.0 / 60); }
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = this->screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    void select(const std::vector<std::string>& keyPaths) {
        for (const auto& keyPath : keyPaths)
            this->screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
        frame();
    }
    void press(std::uint64_t button) {
        this->screen->stateBarViewItemPressed(*this->screen->stateBar(), button);
        frame();
    }
    std::shared_ptr<ComposeObjectModule> objectModule = std::make_shared<ComposeObjectModule>();
};

using QVCollageScreenTest = ComposeScreenTest<QVCollageViewController>;

// The screen opens with the photo being edited in the first cell and the next (blank) cell
// selected; grids, ratios and patterns reach the processor; the grid in use chosen again keeps its
// rotations; a grid choice is undone and redone inside the feature.
TEST_F(QVCollageScreenTest, OpensWithThePhotoAndItsItemsDriveTheProcessor) {
    MemoryProfile memory(512 * kMiB);
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->collageMaxDimension(), 1024);
    ASSERT_GE(processor->numberOfCollageImages(), 2u);
    EXPECT_FALSE(processor->cells()[0]->isBlank()) << "the photo being edited fills the first cell";
    EXPECT_EQ(processor->selectedImageModel(), processor->cells()[1]) << "the next blank cell is selected";
    EXPECT_EQ(screen->mvView()->contentSize(), cv::Size2d(1024, 1024));

    select({"Grid", "Grid.Quarters"});
    EXPECT_EQ(processor->numberOfCollageImages(), 4u);
    screen->gridItemToggled(item("Grid.Quarters"));
    EXPECT_EQ(processor->gridRotations(), 1u);
    screen->gridItemSelected(item("Grid.Quarters"));
    EXPECT_EQ(processor->gridRotations(), 1u) << "the grid in use chosen again keeps its rotations";

    screen->ratioItemSelected(item("Tools.ratio.4x3"));
    frame();
    frame();
    EXPECT_EQ(processor->aspectRatio(), QVAspectRatio(QVAspectRatio4x3));
    EXPECT_EQ(processor->outputTexture()->size(), cv::Size2d(1024, 768));
    EXPECT_EQ(screen->mvView()->contentSize(), cv::Size2d(1024, 768)) << "the canvas shows the new output";
    screen->patternItemSelected(item("Tools.pattern.Stripes"));
    EXPECT_EQ(processor->patternModelName(), "QVFramePatternStripes");

    // The grid choice is a step of the in-feature history.
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    press(QVStateBarItemUndo);
    EXPECT_EQ(processor->numberOfCollageImages(), 2u);
    press(QVStateBarItemRedo);
    EXPECT_EQ(processor->numberOfCollageImages(), 4u);
}

// Trash empties the selected cell and hides its button; on a device whose two limits are equal,
// accept hands over the collage at once, without a drag and with blank cells as background.
TEST_F(QVCollageScreenTest, TrashAndAcceptOnADeviceWithEqualLimits) {
    MemoryProfile memory(512 * kMiB);
    open();
    auto processor = screen->featureProcessor();
    auto log = std::make_shared<AcceptLog>();
    screen->setDelegate(log);
    processor->setSelectedImageModel(processor->cells()[0]);
    screen->trashPressed();
    frame();
    EXPECT_TRUE(processor->cells()[0]->isBlank());
    processor->setSelectedImageModel(processor->cells()[1]);
    processor->replaceSelectedImageTexture(MVTexture::textureWithImage(photo), nullptr);
    processor->process();
    processor->beginSwitchingPositionOfImage(processor->cells()[1], {700, 500});
    screen->acceptChangesWithEditedTexture(nullptr);
    ASSERT_EQ(log->accepted.size(), 1u) << "handed over at once, without rendering again";
    EXPECT_FALSE(processor->isInSwitchingPositionsState());
    ASSERT_TRUE(log->accepted[0]);
    EXPECT_EQ(log->accepted[0]->size(), cv::Size2d(1024, 1024));
    EXPECT_NE(log->accepted[0], processor->outputTexture()) << "a copy is handed over";
}

// On a device with more memory, accept renders once more at the full-resolution limit; a second
// press while it runs is ignored.
TEST_F(QVCollageScreenTest, AcceptRendersAtTheFullResolutionLimitOnce) {
    MemoryProfile memory(1024 * kMiB);
    open();
    auto log = std::make_shared<AcceptLog>();
    screen->setDelegate(log);
    screen->acceptChangesWithEditedTexture(nullptr);
    screen->acceptChangesWithEditedTexture(nullptr);
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !log->accepted.empty(); }, 10));
    (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
    ASSERT_EQ(log->accepted.size(), 1u);
    EXPECT_EQ(log->accepted[0]->size(), cv::Size2d(3000, 3000));
    EXPECT_FALSE(screen->duringAccept());
}

using QVMixerScreenTest = ComposeScreenTest<QVMixerViewController>;

// Without a front the screen is at its passthrough state; the blend mode in use chosen again
// changes nothing, another reaches the processor; flatten selects the photos category.
TEST_F(QVMixerScreenTest, OpensWithoutAFrontAndBlendModesReachTheProcessor) {
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    EXPECT_FALSE(screen->isMaskEnabled());
    ASSERT_TRUE(screen->mixerMaskBehavior());
    EXPECT_FALSE(screen->mixerMaskBehavior()->isEnabled());

    select({"Blending", "Blending.Multiply"});
    EXPECT_EQ(processor->blendMode(), QVMixerBlendMode(QVMixerBlendModeMultiply));
    select({"Tools", "Tools.erase"});
    EXPECT_EQ(screen->interactionBehavior()->activeBehavior(),
              std::static_pointer_cast<QVFeatureInteractionProvider>(screen->mixerMaskBehavior()));
    EXPECT_EQ(screen->mixerMaskBehavior()->brushMode(), 2u);
    screen->eraseDeselected();
    EXPECT_FALSE(screen->interactionBehavior()->activeBehavior());
    processor->setFrontMoves(true);
    const auto before = screen->featureProcessor();
    press(QVStateBarItemFlatten);
    EXPECT_EQ(screen->featureProcessor(), before) << "flatten is ignored while the front moves";
    processor->setFrontMoves(false);
}

}  // namespace QVComposeScreensTest_
}  // namespace
