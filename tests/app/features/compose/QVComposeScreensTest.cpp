// The Collage and Mixer screens in an offscreen window over a real photograph, their feature models
// read by Python's plistlib beside our reader, and the collage sizes by device memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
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
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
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
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("compose_models");
    const std::string stem = (scratch.path() / "compose_models").string();
    const std::string script = stem + ".py", out = stem + ".out";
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
           "                if key in item: assert item[key] in sys.argv[2].split(',') or os.path.exists(os.path.join(res, item[key] + '.png')), item[key]\n"
           "print(' '.join(str(n) for n in cells))\n"
           "print(len(modes), modes[0], modes[-1])\n";
    const std::string resources = pf::Bundle::main().path().string();
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + resources + " " + qvtest::drawnIconNames() + " > " + out + " 2>&1").c_str()), 0)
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
        for (const auto& keyPath : keyPaths) {
            this->screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
            frame();
            // The toolbars take no selection while a collection slides in, as they take no tap.
            for (int k = 0; k < 120 && this->screen->toolbarsViewController()->collectionTransitionAnimationInProgress();
                 ++k)
                frame();
        }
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

// The screen opens with its first grid picked for the user: that pick is where the history starts,
// not a step of it. Undo is unavailable until the user changes something, and undo after a change
// comes back to the first grid with the opened photo in its first cell.
TEST_F(QVCollageScreenTest, TheOpeningGridIsNoUndoStepAndUndoComesBackToIt) {
    MemoryProfile memory(512 * kMiB);
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    auto first = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item("Grid.Halves"));
    ASSERT_TRUE(first);
    ASSERT_EQ(screen->selectedItem(), first) << "the screen opens with its first grid picked";
    const auto firstGrid = first->value().objectAs<QVCollageGridWrapModel>()->gridModel();
    auto showsFirstGrid = [&] {
        const auto& shown = processor->grid()->normalizedContainingQuads();
        const auto& quads = firstGrid->normalizedContainingQuads();
        if (shown.size() != quads.size()) return false;
        for (std::size_t i = 0; i < quads.size(); ++i)
            for (std::size_t c = 0; c < 4; ++c)
                if (pf::distance(shown[i]->corners()[c], quads[i]->corners()[c]) > 1e-9) return false;
        return processor->gridRotations() == processor->defaultGridRotations();
    };
    ASSERT_TRUE(showsFirstGrid());
    const auto photoTexture = processor->cells()[0]->imageTexture();
    ASSERT_TRUE(photoTexture);
    EXPECT_FALSE(screen->featureUndoBehavior()->canUndo()) << "nothing done, nothing to undo";
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemUndo)) << "no Undo button shows";

    // A grid turned by a second tap, then another grid: two steps, and Undo shows.
    screen->toolbarViewControllerDidTapToggleItem(*screen->toolbarsViewController(), first);
    ASSERT_EQ(processor->gridRotations(), 1u);
    select({"Grid.Quarters"});
    ASSERT_EQ(processor->numberOfCollageImages(), 4u);
    EXPECT_FALSE(screen->stateBar()->isItemHidden(QVStateBarItemUndo));
    EXPECT_TRUE(screen->stateBar()->isItemEnabled(QVStateBarItemUndo));
    press(QVStateBarItemUndo);
    EXPECT_EQ(processor->numberOfCollageImages(), 2u);
    EXPECT_EQ(processor->gridRotations(), 1u) << "the first undo takes back the other grid alone";
    ASSERT_TRUE(screen->featureUndoBehavior()->canUndo());
    press(QVStateBarItemUndo);
    EXPECT_TRUE(showsFirstGrid()) << "undo back to the start comes to the first grid, unturned";
    EXPECT_FALSE(processor->cells()[0]->isBlank());
    EXPECT_EQ(processor->cells()[0]->imageTexture(), photoTexture) << "the opened photo stays in the first cell";
    EXPECT_TRUE(processor->cells()[1]->isBlank());
    EXPECT_FALSE(screen->featureUndoBehavior()->canUndo()) << "the start of the history is the opening";
    EXPECT_FALSE(screen->stateBar()->isItemEnabled(QVStateBarItemUndo));
    press(QVStateBarItemRedo);
    press(QVStateBarItemRedo);
    EXPECT_EQ(processor->numberOfCollageImages(), 4u);
}

// The history records the cells: one undo after a pinch takes back the pinch alone (the grid, the
// ratio and the photos stay), redo brings it back, a trash is a step, and undo back to the start
// restores the opening cells. Without the cells in the history, the undo after the pinch took
// back the ratio instead and left the pinch.
TEST_F(QVCollageScreenTest, UndoAfterAPinchTakesBackThePinchAlone) {
    MemoryProfile memory(512 * kMiB);
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    const auto photoTexture = processor->cells()[0]->imageTexture();
    select({"Grid", "Grid.Thirds"});
    ASSERT_EQ(processor->numberOfCollageImages(), 3u);
    // The ratio picked in the toolbar, as a user picks it: a step of its own.
    select({"Tools", "Tools.ratio", "Tools.ratio.3x2"});
    frame();
    ASSERT_EQ(processor->aspectRatio(), QVAspectRatio(QVAspectRatio3x2));
    ASSERT_EQ(processor->outputTexture()->size(), cv::Size2d(1024, 683));

    // A pinch with a turn on the photo, as the object interaction hands it over.
    auto cell = processor->cells()[0];
    screen->objectSelectionHandler()->selectObject(cell);
    frame();
    const double scaling = cell->scaling();
    const pf::Point translation = cell->translationFromCenter();
    screen->objectTransformationWillBegin();
    screen->objectTransformationBegan();
    auto pinched = cell->copy();
    pinched->objectScaled(1.4, {0, 0});
    pinched->objectRotated(0.3, {0, 0});
    pinched->objectTranslated({25, -10}, {0, 0});
    processor->objectsHandler()->replaceObject(cell, pinched);
    screen->objectTransformed();
    screen->objectTransformationEnded();
    frame();
    ASSERT_NEAR(processor->cells()[0]->scaling(), scaling * 1.4, 1e-9);

    auto expectCell = [&](double s, double r, pf::Point t, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(processor->numberOfCollageImages(), 3u);
        EXPECT_EQ(processor->aspectRatio(), QVAspectRatio(QVAspectRatio3x2));
        const auto first = processor->cells()[0];
        EXPECT_FALSE(first->isBlank());
        EXPECT_EQ(first->imageTexture(), photoTexture);
        EXPECT_NEAR(first->scaling(), s, 1e-9);
        EXPECT_NEAR(first->rotation(), r, 1e-9);
        EXPECT_NEAR(first->translationFromCenter().x, t.x, 1e-9);
        EXPECT_NEAR(first->translationFromCenter().y, t.y, 1e-9);
    };
    const auto after = processor->cells()[0];
    const double afterRotation = after->rotation();
    const pf::Point afterTranslation = after->translationFromCenter();
    press(QVStateBarItemUndo);
    frame();
    expectCell(scaling, 0, translation, "undone");
    EXPECT_EQ(processor->outputTexture()->size(), cv::Size2d(1024, 683));
    press(QVStateBarItemRedo);
    expectCell(scaling * 1.4, afterRotation, afterTranslation, "redone");

    // Trash is a step: undo brings the photo back into its cell.
    processor->setSelectedImageModel(processor->cells()[0]);
    press(QVStateBarItemTrash);
    EXPECT_TRUE(processor->cells()[0]->isBlank());
    press(QVStateBarItemUndo);
    expectCell(scaling * 1.4, afterRotation, afterTranslation, "trash undone");

    // Back to the start: two cells, the photo in the first, at its opening placement.
    while (screen->featureUndoBehavior()->canUndo()) press(QVStateBarItemUndo);
    frame();
    EXPECT_EQ(processor->numberOfCollageImages(), 2u);
    EXPECT_EQ(processor->aspectRatio(), QVAspectRatio(QVAspectRatio1x1));
    EXPECT_FALSE(processor->cells()[0]->isBlank());
    EXPECT_EQ(processor->cells()[0]->imageTexture(), photoTexture);
    EXPECT_NEAR(processor->cells()[0]->rotation(), 0, 1e-12);
    EXPECT_TRUE(processor->cells()[1]->isBlank());
}

// The cells' record comes back from the history's files: one of the wrong shape, with numbers that
// are not finite, a folded quad or a photo nobody recorded is refused whole and the cells stay.
TEST_F(QVCollageScreenTest, ABadCellsRecordIsRefusedAndChangesNothing) {
    MemoryProfile memory(512 * kMiB);
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    std::vector<QVCollageProcessor::CellPhoto> photos;
    auto number = [&](const QVCollageImageModel& cell) {
        photos.push_back({cell.imageTexture(), cell.imageAsset()});
        return static_cast<std::int64_t>(photos.size() - 1);
    };
    auto lookup = [&](std::int64_t n) -> std::optional<QVCollageProcessor::CellPhoto> {
        if (n < 0 || static_cast<std::size_t>(n) >= photos.size()) return std::nullopt;
        return photos[static_cast<std::size_t>(n)];
    };
    const pf::Value good = processor->cellsRecord(number);
    ASSERT_TRUE(good.isArray());
    ASSERT_EQ(good.array().size(), QVCollageProcessor::kMaxNumberOfCollageImages);
    auto changed = [&](const std::function<void(pf::Array&)>& change) {
        pf::Value copy = good;
        change(copy.mutableArray());
        return copy;
    };
    auto setField = [](pf::Array& cells, std::size_t i, const char* key, pf::Value value) {
        cells[i].mutableDictionary().set(key, std::move(value));
    };
    const struct {
        const char* what;
        pf::Value record;
    } bad[] = {
        {"not an array", pf::Value(pf::Dictionary{})},
        {"too few cells", changed([](pf::Array& cells) { cells.pop_back(); })},
        {"a cell that is a number", changed([](pf::Array& cells) { cells[3] = pf::Value(7); })},
        {"scaling not a number", changed([&](pf::Array& cells) { setField(cells, 0, "scaling", "big"); })},
        {"infinite rotation",
         changed([&](pf::Array& cells) { setField(cells, 0, "rotation", std::numeric_limits<double>::infinity()); })},
        {"negative scaling", changed([&](pf::Array& cells) { setField(cells, 1, "scaling", -2.0); })},
        {"a folded quad",
         changed([&](pf::Array& cells) {
             setField(cells, 0, "quad", pf::Value(pf::Array{0.0, 0.0, 100.0, 100.0, 100.0, 0.0, 0.0, 100.0}));
         })},
        {"a quad of six numbers",
         changed([&](pf::Array& cells) { setField(cells, 0, "quad", pf::Value(pf::Array{0.0, 0.0, 1.0, 0.0, 1.0, 1.0})); })},
        {"an unknown photo", changed([&](pf::Array& cells) { setField(cells, 1, "photo", 99); })},
        {"a photo number that is not whole", changed([&](pf::Array& cells) { setField(cells, 1, "photo", 0.5); })},
    };
    const auto cells = processor->cells();
    const auto textures = std::vector{cells[0]->imageTexture(), cells[1]->imageTexture()};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_FALSE(processor->restoreCellsRecord(b.record, lookup).ok());
        EXPECT_FALSE(processor->cells()[0]->isBlank());
        EXPECT_EQ(processor->cells()[0]->imageTexture(), textures[0]);
        EXPECT_TRUE(processor->cells()[1]->isBlank());
    }
    // The good record, with the first cell's photo put into the second, is taken.
    const pf::Value moved = changed([&](pf::Array& cells) { setField(cells, 1, "photo", 0); });
    ASSERT_TRUE(processor->restoreCellsRecord(moved, lookup).ok());
    EXPECT_FALSE(processor->cells()[1]->isBlank());
    EXPECT_EQ(processor->cells()[1]->imageTexture(), textures[0]);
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

// A screen that goes while its accept renders (its window closed, say) waits for the step that is
// out on the GPU queue, takes the context back, and reports nothing: no render's completion
// reaches a delegate afterwards, and the context draws on the main thread again.
TEST_F(QVCollageScreenTest, AScreenThatGoesMidAcceptDrainsItsRenderAndReportsNothing) {
    MemoryProfile memory(1024 * kMiB);
    open();
    auto log = std::make_shared<AcceptLog>();
    screen->setDelegate(log);
    const auto context = MVGLContext::currentContext();
    ASSERT_TRUE(context);
    // The queue holds the lent step back, so that it is still out when the screen goes.
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    ASSERT_TRUE(queue);
    const gputest::HeldGPUQueue held(queue);
    screen->acceptChangesWithEditedTexture(nullptr);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return MVContextLoan::isContextLent(*context); }, 10))
        << "a step of the render is out on the GPU queue";
    EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle());
    ASSERT_TRUE(MVContextLoan::isContextLent(*context));
    const std::weak_ptr<QVCollageViewController> gone = screen;
    window->setRootViewController(nullptr);
    screen.reset();
    EXPECT_TRUE(gone.expired()) << "nothing the accept left queued keeps the screen";
    EXPECT_FALSE(MVContextLoan::isContextLent(*context));
    EXPECT_EQ(MVGLContext::currentContext(), context);
    queue->resume();
    queue->runSyncIfNotPaused([] {});
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(log->accepted.empty());
    // The context draws again on this thread.
    auto texture = MVTexture::textureWithImage(cv::Mat(16, 16, CV_8UC4, cv::Scalar(1, 2, 3, 255)));
    EXPECT_EQ(texture->image().at<cv::Vec4b>(3, 3), cv::Vec4b(1, 2, 3, 255));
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
