// The Heal screen offscreen over a real photograph: the model read by Python's plistlib, tap to
// place with the best source and the sliding appearance, the radius rule, drags that pick the
// nearer centre, flip, Trash named "Trash", and the widget's states.
#include "app/features/retouch/QVHealViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <unistd.h>

#include "MVKit/MVException.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {
namespace QVHealViewControllerTest_ {

// Drives the controller through its own callbacks (taps, drags, button presses) inside a window,
// then reads the outcome from the patch processor, the widget's state and the count of undo steps.
// Each screen test calls open() first, because the other helpers dereference the controller it
// creates, and then selects the Tools category before it taps. Animations move on only as frames()
// advances the clock, so a check made straight after a call sees the middle of an animation and a
// check after frames() sees its end. The model test stands apart: it uses no screen and compares
// two readings of one plist.
class QVHealScreenTest : public qvtest::FeatureScreenTest<QVHealViewController> {
protected:
    // The sides are unequal, so swapped axes would show. The tests below depend on the width: a
    // target is clamped to x = 301 and the largest radius is 301 / 2 = 150.5.
    cv::Size photoSize() const override { return cv::Size(301, 201); }
    void SetUp() override {
        FeatureScreenTest::SetUp();
        // Done before open() builds the controller. The model test registers these classes before
        // loading too, since the plist names its classes as text.
        QVRetouchFeaturesRegisterClasses();
    }
    void open() {
        screen = std::make_shared<QVHealViewController>(session);
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        frames(2);
    }
    // Each round moves the test clock by 1/60 s and then lets the main run loop work for up to
    // 0.01 s. The condition never holds, so the loop ends by its timeout. A count of 12 is 0.2 s
    // of animation and 20 is a third of a second.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            advance(1.0 / 60);
            (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.01);
        }
    }
    // A wrong key path is reported with its text, and null still goes back to the caller. An
    // ASSERT can't be used here because the function returns a value.
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    void select(const std::string& keyPath) {
        screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
        frames(1);
    }
    void press(std::uint64_t button) {
        screen->stateBarViewItemPressed(*screen->stateBar(), button);
        frames(12);
    }
    // The undo behaviour holds an engine that wraps the one keeping the steps, hence the two calls
    // in a row. Tests compare this count with an earlier one and don't rely on its starting value.
    std::size_t steps() const {
        return screen->featureUndoBehavior()->playbackEngine()->playbackEngine()->steps()->count();
    }
    // Needs at least one step, as the index is count() - 1. A step that can't be read gives an
    // empty text, so the caller's search for a title fails with a normal test failure.
    std::string lastUndoText() const {
        const auto& all = screen->featureUndoBehavior()->playbackEngine()->playbackEngine()->steps();
        auto step = all->partialStepWithIndex(all->count() - 1);
        return step.ok() ? (*step)->playbackUndoDescription().value_or("") : std::string();
    }
    // Runs enough frames for the sliding appearance to end, so the step is recorded on return. A
    // test that wants to see the appearance under way calls tapBehavior itself.
    void tap(pf::Point content) {
        screen->tapBehavior(*screen->tapBehavior(), {content});
        frames(20);
    }
    QVCircularPatchProcessor& patch() const { return *screen->patchProcessor(); }
};

TEST(QVHealFeatureModelTest, TheModelHoldsTheModesTheWidgetTheSlidersAndTheMask) {
    QVFeatureRegisterClasses();
    QVRetouchFeaturesRegisterClasses();
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("heal_model");
    const std::string stem = (scratch.path() / "heal_model").string();
    const std::string script = stem + ".py", out = stem + ".out";
    // Each item prints as key path, type, value name, target key path and availability key path
    // with one space between. An empty field therefore leaves extra spaces: Flip has neither value
    // nor target, so three spaces follow its type. An image counts as missing when it is neither
    // in the list given as the second argument nor a png beside the plist. The stream is a
    // temporary, so the script is written and closed before it is run.
    std::ofstream(script)
        << "import plistlib, sys, os\n"
           "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
           "res = os.path.dirname(sys.argv[1])\n"
           "def walk(items, prefix):\n"
           "    for i in items:\n"
           "        k = prefix + i.get('key', '')\n"
           "        v = i.get('value')\n"
           "        print(k, i.get('type', ''), v['name'] if isinstance(v, dict) else '',\n"
           "              i.get('targetObjectValueKeyPath', ''), i.get('availabilityKeyPath', ''))\n"
           "        if 'imageName' in i and i['imageName'] not in sys.argv[2].split(',') and not os.path.exists(os.path.join(res, i['imageName'] + '.png')):\n"
           "            print('missing image', i['imageName'])\n"
           "        walk(i.get('items', []), k + '.')\n"
           "print(m['featureProcessorClass'], m['hasMaskMode'], m['hasUndoFunctionality'])\n"
           "walk(m['categories'], '')\n";
    const auto path = pf::Bundle::main().pathForResource("QVHealFeatureModel", "plist");
    ASSERT_TRUE(path);
    auto feature = QVFeature::loadFeatureFromPlist(*path);
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " " + qvtest::drawnIconNames() + " > " + out).c_str()), 0);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("missing image"), std::string::npos) << text;
    // These fragments must match the printed spacing exactly. The last one starts with a line
    // break and a space because the mask category has no key, which leaves its key path empty.
    for (const char* line : {"QVCircularPatchProcessor True True",
                             "Tools.Modes.Heal QVFeatureSelectableItem QVCircularPatchModeHeal",
                             "Tools.Modes.Patch QVFeatureSelectableItem QVCircularPatchModePatch",
                             "Tools.Widget QVFeatureSelectableItem",
                             "Tools.Flip QVFeatureActionItem   hasWidgetForCurrentPatchModeWithPatch",
                             "Tools.Feathering QVFeatureValueItem  featheringAlpha hasWidgetForCurrentPatchMode",
                             "Tools.Fuse QVFeatureValueItem  smoothingAlpha hasWidgetForCurrentPatchMode",
                             "\n QVFeatureMaskCategory"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The same items are now read through the app's own loader. The stored value has to decode to
    // a typed mode whose name ends in the item's key, so Tools.Modes.Heal gives
    // QVCircularPatchModeHeal.
    for (const char* mode : {"Heal", "Patch"}) {
        auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(
            (*feature)->itemForKeyPath(std::string("Tools.Modes.") + mode));
        ASSERT_TRUE(selectable) << mode;
        auto value = selectable->value().structValue<QVCircularPatchMode>();
        ASSERT_TRUE(value && value->name());
        EXPECT_EQ(*value->name(), std::string("QVCircularPatchMode") + mode);
    }
}

TEST_F(QVHealScreenTest, ATapPlacesAPatchThatSlidesOutAsOneStep) {
    open();
    ASSERT_TRUE(screen->patchProcessor());
    EXPECT_EQ(screen->widgetState(), QVHealWidgetStateHidden);
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemFlatten)) << "nothing to flatten yet";
    select("Tools");
    const std::size_t before = steps();
    // Outside the photo: the target lands on its edge.
    screen->tapBehavior(*screen->tapBehavior(), {{400, 80}});
    EXPECT_TRUE(screen->isAppearanceAnimating());
    EXPECT_FALSE(screen->stateBar()->isUserInteractionEnabled()) << "no undo while the patch appears";
    EXPECT_EQ(steps(), before) << "the step ends with the appearance";
    frames(20);
    EXPECT_FALSE(screen->isAppearanceAnimating());
    EXPECT_TRUE(screen->stateBar()->isUserInteractionEnabled());
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(patch().circularPatchMode().value(), QVCircularPatchModePatch);
    // The tap at x = 400 is past the 301-pixel width and is clamped to it, while y = 80 lies
    // within the height and is kept.
    EXPECT_DOUBLE_EQ(patch().targetCenter().x, 301);
    EXPECT_DOUBLE_EQ(patch().targetCenter().y, 80);
    const double s = screen->mvView()->contentScaleFactor(), z = screen->mvView()->zoomScale();
    // The factor s / z turns a length on the screen into photo pixels. Zooming in to twice the
    // scale halves the radius in the photo, so the circle keeps its size on the screen.
    EXPECT_NEAR(patch().radius(), 44 * s / z, 1e-9);
    // The source is one of the ring's candidates and has slid out of the target.
    const pf::Point source = patch().sourceCenter(), target = patch().targetCenter();
    // With centres three radii apart, the two circles leave a gap of one radius between their
    // edges.
    EXPECT_NEAR(std::hypot(source.x - target.x, source.y - target.y), 3 * patch().radius(), 1e-6);
    EXPECT_EQ(screen->widgetState(), QVHealWidgetStateActive);
    EXPECT_FALSE(screen->stateBar()->isItemHidden(QVStateBarItemTrash));
    EXPECT_FALSE(screen->stateBar()->isItemHidden(QVStateBarItemFlatten)) << "the patch can be baked in";
    // A second tap while the patch exists does nothing.
    tap({50, 50});
    EXPECT_EQ(patch().targetCenter().x, target.x);
    press(QVStateBarItemUndo);
    EXPECT_EQ(patch().circularPatchMode().value(), QVCircularPatchModeNone);
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemFlatten)) << "nothing to flatten once undone";
    press(QVStateBarItemRedo);
    // Redo has to return to the source found at the tap, not just to the mode, so the patch can't
    // come back with another candidate.
    EXPECT_EQ(patch().sourceCenter().x, source.x);
}

TEST_F(QVHealScreenTest, TheRadiusRuleAndTheDragsPickTheNearerCentre) {
    open();
    select("Tools");
    tap({150, 100});
    const double s = screen->mvView()->contentScaleFactor(), z = screen->mvView()->zoomScale();
    struct Case {
        double scale;
        double expected;
    };
    const double start = patch().radius();
    // The first scale stays within the limits and multiplies the radius. The second would nearly
    // close the circle and stops at 10 * s / z; the third stops at half the photo's longer side,
    // 301 / 2 = 150.5.
    const Case cases[] = {{1.5, start * 1.5}, {0.001, 10 * s / z}, {1000, 150.5}};
    for (const Case& c : cases) {
        // The scale applies to the current radius, so it is put back for each case; otherwise the
        // factors would multiply up from one case to the next.
        patch().setRadius(start);
        screen->updateRadiusForScale(c.scale);
        EXPECT_NEAR(patch().radius(), c.expected, 1e-9) << c.scale;
    }
    patch().setRadius(start);

    // Midway between the centres the source moves; on the target the target moves.
    const pf::Point t = patch().targetCenter(), src = patch().sourceCenter();
    const std::size_t before = steps();
    // Both centres are equally far from this point, so the check also settles the tie: in Patch
    // mode the source is taken.
    screen->objectTranslationBeganAtLocation({(t.x + src.x) / 2, (t.y + src.y) / 2});
    EXPECT_FALSE(screen->translatingTarget());
    EXPECT_TRUE(screen->processToScreen());
    // The location passed here is the target's centre, yet the source moves. The choice made when
    // the drag began holds until it ends.
    screen->objectTranslated({5, -3}, t);
    screen->objectTranslationEndedAtLocation(t);
    frames(12);
    EXPECT_DOUBLE_EQ(patch().sourceCenter().x, src.x + 5);
    EXPECT_DOUBLE_EQ(patch().targetCenter().x, t.x);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastUndoText().find("Transform Patch") != std::string::npos, true) << lastUndoText();

    // Turned and flipped: each one step.
    screen->objectRotationBeganAtLocation(t, 100);
    screen->objectRotated(0.3, t);
    screen->objectRotationEndedAtLocation(t);
    frames(12);
    EXPECT_DOUBLE_EQ(patch().rotation(), 0.3);
    // No frames run between the flip and the count, so its step is recorded within the call. The
    // three steps are the drag, the rotation and the flip.
    screen->flipSelected();
    EXPECT_TRUE(patch().flip());
    EXPECT_EQ(steps(), before + 3);

    // In Heal mode a drag from the source moves the target.
    screen->circularPatchSelectedWithMode(QVCircularPatchMode(QVCircularPatchModeHeal));
    frames(12);
    // The location is the source's own centre, at distance 0, so distance alone would pick the
    // source. The Heal mode overrides it.
    EXPECT_TRUE(screen->isTargetCloserThanSourceToLocation(patch().sourceCenter()));
}

TEST_F(QVHealScreenTest, TrashHidesTheWidgetThenResetsAsOneStepNamedTrash) {
    open();
    select("Tools");
    tap({150, 100});
    const std::size_t before = steps();
    press(QVStateBarItemTrash);
    EXPECT_EQ(patch().circularPatchMode().value(), QVCircularPatchModeNone);
    EXPECT_FALSE(screen->overlayWidget()->targetLayer()->path()) << "the widget's figures are gone";
    EXPECT_FALSE(screen->overlayWidget()->sourceLayer()->path());
    EXPECT_TRUE(screen->stateBar()->isItemHidden(QVStateBarItemTrash));
    // An ASSERT, because the text read next belongs to the last step and says nothing about Trash
    // unless exactly one step was added.
    ASSERT_EQ(steps(), before + 1);
    EXPECT_NE(lastUndoText().find("Trash"), std::string::npos) << lastUndoText();
    press(QVStateBarItemUndo);
    EXPECT_EQ(patch().circularPatchMode().value(), QVCircularPatchModePatch);
    // A long press hides only the target; the mask category dims the widget.
    screen->longPressDetectedAtLocation({0, 0});
    EXPECT_TRUE(screen->shouldHideWidgetTarget());
    screen->longPressEndedAtLocation({0, 0});
    EXPECT_FALSE(screen->shouldHideWidgetTarget());
    select("Mask");
    // The undo above brought the patch back, so the widget has something to show and becomes
    // inactive here, not hidden.
    EXPECT_EQ(screen->widgetState(), QVHealWidgetStateInactive);
}

}  // namespace QVHealViewControllerTest_
}  // namespace
