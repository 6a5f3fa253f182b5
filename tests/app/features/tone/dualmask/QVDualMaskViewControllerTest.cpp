// The target, duo and tilt-shift screens offscreen over a real photograph, through their shared
// dual-mask base: the default mask, tap to place, one undo step per gesture run, Trash ending in
// one state, and each screen's own rules (target's constant mask and range attenuation, duo's
// colour drags and blend modes, tilt-shift's strength and inversion and its mask brushes).
#include "app/features/tone/dualmask/QVDualMaskViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "MVKit/MVColorVector.h"
#include "MVEngine/painting/MVBrush.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"
#include "app/features/tone/dualmask/QVDualMaskWidgetView.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/duo/QVDuoViewController.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/target/QVTargetViewController.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftViewController.h"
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
namespace QVDualMaskViewControllerTest_ {

// Fixture shared by the three screens, with helpers that work through the common dual-mask
// interface. The base class depends on the template parameter, so its members need this-> in here;
// the tests use aliases with a concrete screen and can name them directly.
template <class Screen>
class DualMaskScreenTest : public qvtest::FeatureScreenTest<Screen> {
protected:
    using Base = qvtest::FeatureScreenTest<Screen>;
    // The last pixel of this photo is (240, 160), the limit that clamped taps run into.
    cv::Size photoSize() const override { return cv::Size(241, 161); }
    // Each test calls this before any other helper, since they all reach through the screen
    // created here. The two frames at the end let the screen lay out and settle before a test
    // reads it.
    void open() {
        this->screen = std::make_shared<Screen>(this->session);
        this->window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>()));
        this->window->setRootViewController(this->screen);
        this->window->makeKeyAndVisible();
        this->window->layoutIfNeeded();
        frame();
        frame();
    }
    // Moves the animation clock on by a sixtieth of a second, then runs the main loop for up to
    // 0.01 seconds so that queued work is done. The condition is never true, so the result is just
    // the timeout and is dropped.
    void frame() {
        this->advance(1.0 / 60);
        (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.01);
    }
    // A missing path is recorded as a failure but still returns null, and the test carries on.
    QVFeatureItemPtr item(const std::string& keyPath) const {
        auto found = this->screen->model()->itemForKeyPath(keyPath);
        EXPECT_TRUE(found) << keyPath;
        return found;
    }
    // Selects the paths in the order given, so a collection has to come before the items inside
    // it. The wait for the slide is capped at 120 frames, two seconds of animation time, so a
    // transition that never ends can't hang the test.
    void select(const std::vector<std::string>& keyPaths) {
        for (const auto& keyPath : keyPaths) {
            this->screen->toolbarsViewController()->selectItem(item(keyPath), true, true);
            frame();
            // The toolbars take no selection while a collection slides in, as they take no tap.
            for (int k = 0; k < 120 && this->screen->toolbarsViewController()->collectionTransitionAnimationInProgress(); ++k)
                frame();
        }
    }
    // Calls the screen's handler for the state bar directly, with no touch involved, so whether
    // the button is shown plays no part. Visibility is checked separately with trashShown.
    void press(std::uint64_t button) {
        this->screen->stateBarViewItemPressed(*this->screen->stateBar(), button);
        frame();
    }
    std::size_t steps() const {
        return this->screen->featureUndoBehavior()->playbackEngine()->playbackEngine()->steps()->count();
    }
    // The undo and redo texts of the newest step, with an absent description read as an empty
    // string. It needs at least one step, because it asks for index count - 1.
    std::pair<std::string, std::string> lastStepTexts() const {
        const auto& all = this->screen->featureUndoBehavior()->playbackEngine()->playbackEngine()->steps();
        auto step = all->partialStepWithIndex(all->count() - 1);
        EXPECT_TRUE(step.ok());
        if (!step.ok()) return {};
        return {(*step)->playbackUndoDescription().value_or(""), (*step)->playbackRedoDescription().value_or("")};
    }
    // Each widget mask type picked through the toolbars.
    void picksEachMaskTypeFromTheToolbar() {
        // All three screens open with a Radial mask, so Linear comes first and Radial last: every
        // pick then changes the type and has to add its own step.
        open();
        select({"Tools", "Tools.MaskType"});
        for (const auto& [key, type] : std::vector<std::pair<std::string, std::uint64_t>>{
                 {"Linear", QVDualMaskTypeLinear}, {"Mirror", QVDualMaskTypeMirror}, {"Radial", QVDualMaskTypeRadial}}) {
            SCOPED_TRACE(key);
            const std::size_t before = steps();
            select({"Tools.MaskType." + key});
            EXPECT_EQ(mask().maskType().value(), type);
            EXPECT_EQ(steps(), before + 1);
            EXPECT_TRUE(this->screen->isWidgetOn()) << "the widget shows";
        }
    }
    // The processor is returned by reference, so values read through it are live. Tests copy what
    // they want to compare before they change anything.
    QVDualMaskFeatureProcessing& mask() const { return *this->screen->dualMaskProcessor(); }
    bool trashShown() const { return !this->screen->stateBar()->isItemHidden(QVStateBarItemTrash); }
    // The interaction behaviour as the movement behaviour drives it: a drag from the centre, a
    // pinch and a rotation overlapping, then all three ending.
    void dragPinchAndRotate(pf::Point from, pf::Point by, double scale, double angle) {
        // The totals are split into three moves, since each call carries only the change since the
        // last one. With a scale of 1.2, three factors of about 1.063 multiply to 1.2; with an
        // angle of 0.3, three turns of 0.1 add up to 0.3.
        auto& gestures = *this->screen->widgetInteractionBehavior();
        gestures.objectTranslationBeganAtLocation(from);
        for (int step = 1; step <= 3; ++step)
            gestures.objectTranslated({by.x / 3, by.y / 3}, {from.x + by.x * step / 3, from.y + by.y * step / 3});
        // The second finger comes down while the first is still held: the drag pauses.
        gestures.objectScalingBeganAtLocation(from, 100);
        gestures.objectRotationBeganAtLocation(from, 100);
        // Pinch and rotation steps alternate, so each has to keep what the other has just changed
        // in the mask.
        for (int step = 1; step <= 3; ++step) {
            gestures.objectScaled(std::pow(scale, 1.0 / 3), from);
            gestures.objectRotated(angle / 3, from);
        }
        gestures.objectRotationEndedAtLocation(from);
        gestures.objectScalingEndedAtLocation(from);
        // The drag that opened the run is the last to end, so the run closes here. The frame
        // afterwards lets the screen finish before a test looks at the steps.
        gestures.objectTranslationEndedAtLocation(from);
        frame();
    }
};

using QVTargetScreenTest = DualMaskScreenTest<QVTargetViewController>;
using QVDuoScreenTest = DualMaskScreenTest<QVDuoViewController>;
using QVTiltShiftScreenTest = DualMaskScreenTest<QVTiltShiftViewController>;

TEST_F(QVTargetScreenTest, OpensWithTheDefaultMaskWithoutAnUndoStepAndShowsTheOverlay) {
    open();
    ASSERT_TRUE(screen->featureProcessor());
    EXPECT_EQ(mask().maskType().value(), QVDualMaskTypeRadial);
    // The default mask is centred on the part of the photo that is visible, which need not be the
    // middle of the whole photo.
    const cv::Rect2d visible = screen->mvView()->visibleContentRect();
    EXPECT_FLOAT_EQ(mask().center().x, static_cast<float>(visible.x + visible.width / 2));
    EXPECT_FLOAT_EQ(mask().center().y, static_cast<float>(visible.y + visible.height / 2));
    // The zoom is the larger ratio of photo size to visible size. With the whole photo just
    // filling the view it is 1 and the diameter is 2/3; at zoom 2 it would be 1/3, so the mask
    // looks equally large on screen.
    const double zoom = std::max(241 / visible.width, 161 / visible.height);
    EXPECT_NEAR(mask().normalizedDiameter(), (2.0 / 3) / zoom, 1e-9);
    EXPECT_FALSE(screen->featureUndoBehavior()->canUndo()) << "the default mask is no step";
    EXPECT_FALSE(screen->featureProcessor()->disableRangeAttenuation());
    EXPECT_TRUE(trashShown());
    // The range colour is the photo's pixel under the centre and fills the widget's handle.
    const MVVector3 range = screen->featureProcessor()->rangeColor();
    ASSERT_TRUE(screen->widgetCenterHandleFillColor());
    // Red is compared with x and blue with z, so swapped channels would show up here.
    EXPECT_NEAR(screen->widgetCenterHandleFillColor()->red, range.x, 1e-6);
    EXPECT_NEAR(screen->widgetCenterHandleFillColor()->blue, range.z, 1e-6);

    // The Tools category selects the Widget item, which shows the widget; while nothing is
    // adjusted the overlay replaces the photo.
    select({"Tools"});
    frame();
    EXPECT_EQ(screen->selectedItem(), item("Tools.Widget"));
    EXPECT_FALSE(screen->isWidgetHidden());
    EXPECT_TRUE(screen->isWidgetOn());
    EXPECT_EQ(screen->interactionBehavior()->activeInteraction(), screen->widgetInteractionBehavior()->interaction());
    EXPECT_TRUE(screen->shouldDrawMaskOverlay());
    EXPECT_TRUE(screen->widgetBehavior()->widgetView()->centerHandlePath().has_value());
    // The exposure is set on the processor itself, so the overlay rule must follow the model's
    // values and not a gesture or a toolbar choice.
    screen->featureProcessor()->setExposure(0.4);
    EXPECT_FALSE(screen->shouldDrawMaskOverlay()) << "an adjustment shows the photo";
    screen->setShowOriginal(true);
    // While the original is shown the widget gives up the interaction and is fully transparent,
    // but it isn't switched off: leaving the mode brings its opacity back to 1.
    EXPECT_NE(screen->interactionBehavior()->activeInteraction(), screen->widgetInteractionBehavior()->interaction());
    EXPECT_DOUBLE_EQ(screen->widgetBehavior()->widgetOpacity(), 0);
    screen->setShowOriginal(false);
    EXPECT_DOUBLE_EQ(screen->widgetBehavior()->widgetOpacity(), 1);
}

TEST_F(QVTargetScreenTest, AGestureRunIsOneStepDescribedByTheMaskType) {
    open();
    select({"Tools"});
    frame();
    ASSERT_TRUE(screen->isWidgetOn());
    // Copied before the gestures, because both the expected results and the values after undo are
    // measured from here.
    const MVVector2 center = mask().center();
    const double diameter = mask().diameter(), angle = mask().angle();
    const std::size_t before = steps();
    // Starting exactly at the centre makes the drag a move of the mask and not a change of spread.
    dragPinchAndRotate({center.x, center.y}, {20, 10}, 1.2, 0.3);
    EXPECT_NEAR(mask().center().x, center.x + 20, 1e-3);
    EXPECT_NEAR(mask().center().y, center.y + 10, 1e-3);
    EXPECT_NEAR(mask().diameter(), diameter * 1.2, 1e-6);
    EXPECT_NEAR(mask().angle(), angle + 0.3, 1e-9);
    EXPECT_FALSE(screen->isWidgetBeingInteracted());
    // Drawing straight to the screen is for the duration of a run only and has to be off again
    // once the last gesture ends.
    EXPECT_FALSE(screen->processToScreen());
    ASSERT_EQ(steps(), before + 1) << "pan, pinch and rotation together are one step";
    // The mask type was the same before and after, so both directions carry the same "Change"
    // text, unlike the texts for a deletion.
    EXPECT_EQ(lastStepTexts(), std::make_pair(std::string("Change: Radial"), std::string("Change: Radial")));
    press(QVStateBarItemUndo);
    // One undo has to bring back the centre and the diameter together, which shows that the step
    // holds the whole run.
    EXPECT_FLOAT_EQ(mask().center().x, center.x);
    EXPECT_NEAR(mask().diameter(), diameter, 1e-6);
    press(QVStateBarItemRedo);
    EXPECT_NEAR(mask().angle(), angle + 0.3, 1e-9);

    // A spread drag that ends at the top of the range turns the chevrons inward.
    auto& gestures = *screen->widgetInteractionBehavior();
    // Read again because the redo has put the moved and enlarged mask back.
    const MVVector2 c = mask().center();
    // One full diameter from the centre is two radii out, well beyond the circle, so the drag
    // changes the spread. It goes on 400 pixels in the same direction, far enough to be stopped at
    // the maximum.
    const pf::Point outside{c.x + mask().diameter(), c.y};
    gestures.objectTranslationBeganAtLocation(outside);
    gestures.objectTranslated({400, 0}, {outside.x + 400, outside.y});
    gestures.objectTranslationEndedAtLocation({outside.x + 400, outside.y});
    EXPECT_DOUBLE_EQ(mask().spread(), mask().maxSpread());
    EXPECT_EQ(screen->widgetBehavior()->spreadHandlesDirection(), QVSpreadHandlesDirectionInward);
}

TEST_F(QVTargetScreenTest, TrashEndsAtNoneWithDefaultsAndTheNextChangeSwitchesToTheConstantMask) {
    open();
    auto processor = screen->featureProcessor();
    // These values are set so that the reset has something to undo; with defaults in place the
    // comparison below would prove nothing.
    processor->setExposure(0.5);
    processor->setHue(-0.2);
    processor->setSpread(0.4);
    select({"Tools", "Tools.MaskType"});
    screen->maskTypeItemSelected(item("Tools.MaskType.Mirror"));
    ASSERT_EQ(processor->maskType().value(), QVDualMaskTypeMirror);
    // Counted after the switch to Mirror, so the one extra step expected below is the deletion
    // alone.
    const std::size_t before = steps();
    press(QVStateBarItemTrash);
    EXPECT_EQ(processor->maskType().value(), QVDualMaskTypeNone);
    EXPECT_FALSE(processor->hasPlacedMask());
    // Each value is compared with the processor's own default model, so the test keeps holding if
    // a default is changed.
    for (const char* key : {"exposure", "hue", "contrast", "saturation", "spread", "angle", "normalizedDiameter"})
        EXPECT_EQ(processor->valueForKey(key).value(), processor->defaultInputModel().get(pf::Value(key))) << key;
    EXPECT_TRUE(processor->disableRangeAttenuation()) << "None's rule: no range attenuation";
    EXPECT_FALSE(screen->hasWidgetForCurrentMaskType());
    EXPECT_FALSE(trashShown());
    ASSERT_EQ(steps(), before + 1);
    // The text names the type that was deleted, which must be taken before the mask type becomes
    // None.
    EXPECT_EQ(lastStepTexts(), std::make_pair(std::string("Undo: Delete Mirror"), std::string("Redo: Delete Mirror")));

    // The first tonal change afterwards puts the adjustment on the whole photo.
    processor->setContrast(0.3);
    // With no mask placed, a tonal change would have nowhere to act, so the type moves from None
    // to Constant, which also brings Trash back.
    EXPECT_EQ(processor->maskType().value(), QVDualMaskTypeConstant);
    EXPECT_TRUE(processor->disableRangeAttenuation());
    EXPECT_TRUE(trashShown());

    // Undo takes the trash back to the start of the history, where the default mask is placed
    // again, with its range attenuation.
    processor->setContrast(0);
    press(QVStateBarItemUndo);
    // The type passed through Mirror, None and Constant, yet the placed Radial mask is what
    // returns, and range attenuation is switched on again with it.
    EXPECT_EQ(processor->maskType().value(), QVDualMaskTypeRadial);
    EXPECT_TRUE(processor->hasPlacedMask());
    EXPECT_FALSE(processor->disableRangeAttenuation());
}

TEST_F(QVTargetScreenTest, TapPlacesTheMaskOnlyOnTheToolsAndMaskTypeBars) {
    open();
    auto processor = screen->featureProcessor();
    // Trash first, so the tap has to place a mask from None and not just move an existing one.
    press(QVStateBarItemTrash);
    ASSERT_EQ(processor->maskType().value(), QVDualMaskTypeNone);
    select({"Tools"});
    frame();
    // With a mask placed, opening Tools selects the Widget item. Under None there is no widget to
    // select, and that empty selection is what lets the tap through.
    ASSERT_FALSE(screen->selectedItem());
    const std::size_t before = steps();
    // Outside the photo: clamped per axis into [0, w - 1] × [0, h - 1], not rounded.
    screen->tapBehavior(*screen->positioningBehavior(), {{500.25, -3}});
    frame();
    EXPECT_EQ(processor->maskType().value(), QVDualMaskTypeRadial);
    // 500.25 is cut to 240, the last column, and -3 is raised to 0.
    EXPECT_FLOAT_EQ(processor->center().x, 240);
    EXPECT_FLOAT_EQ(processor->center().y, 0);
    // Placing the mask also selects the Widget item, which is why the next tap on the same bar is
    // ignored.
    EXPECT_EQ(screen->selectedItem(), item("Tools.Widget"));
    EXPECT_FALSE(screen->isWidgetHidden());
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStepTexts(), std::make_pair(std::string("Undo"), std::string("Redo"))) << "no title for None";

    // With an item selected the tap does nothing; on the mask-type bar it moves the mask.
    screen->tapBehavior(*screen->positioningBehavior(), {{10.5, 20}});
    // Still the clamped value from the first tap.
    EXPECT_FLOAT_EQ(processor->center().x, 240);
    select({"Tools.MaskType"});
    screen->tapBehavior(*screen->positioningBehavior(), {{10.5, 20}});
    // Inside the photo the half pixel is kept, so the location isn't snapped to whole pixels.
    EXPECT_FLOAT_EQ(processor->center().x, 10.5f);
    EXPECT_EQ(lastStepTexts().first, "Change: Radial");
    // The handler takes exactly one location; two are refused with an exception instead of the
    // first being used.
    EXPECT_THROW(screen->tapBehavior(*screen->positioningBehavior(), {{1, 1}, {2, 2}}), MVInvalidArgumentException);
}

TEST_F(QVTargetScreenTest, UndoingToTheStartBringsTheDefaultMaskBackWithoutAStep) {
    open();
    select({"Tools", "Tools.MaskType"});
    // This change and the deletion below give the loop a history to walk back through.
    screen->maskTypeItemSelected(item("Tools.MaskType.Linear"));
    ASSERT_EQ(mask().maskType().value(), QVDualMaskTypeLinear);
    press(QVStateBarItemTrash);
    while (screen->featureUndoBehavior()->canUndo()) press(QVStateBarItemUndo);
    // The start of the history holds no placed mask of its own, so the screen has to put the
    // default one back when undo arrives there.
    EXPECT_EQ(mask().maskType().value(), QVDualMaskTypeRadial);
    EXPECT_TRUE(mask().hasPlacedMask());
    // Redo is still possible, so putting the default mask back did not record a step over the
    // undone ones.
    EXPECT_TRUE(screen->featureUndoBehavior()->canRedo());
}

TEST_F(QVTiltShiftScreenTest, OpensBlurredAndTrashEndsAtNoneWithTheConstantMaskRule) {
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->maskType().value(), QVDualMaskTypeRadial);
    EXPECT_DOUBLE_EQ(processor->intensity(), 0.5);
    EXPECT_FALSE(processor->invertMask());
    EXPECT_TRUE(trashShown());
    // Inversion is offered for the widget mask types; further down, Constant takes it away.
    EXPECT_TRUE(screen->supportsInversion());

    // Invert, then another widget type: the choice stays; Constant always inverts.
    select({"Tools", "Tools.Invert"});
    // The processor's flag and the screen's own invert state are separate values that have to
    // agree after the toolbar choice.
    EXPECT_TRUE(processor->invertMask());
    EXPECT_TRUE(screen->invertState());
    select({"Tools.MaskType", "Tools.MaskType.Linear"});
    EXPECT_TRUE(processor->invertMask());
    // Set on the processor without the toolbar, so the screen has to react to the change of the
    // model itself.
    processor->setMaskType(QVDualMaskType(QVDualMaskTypeConstant));
    EXPECT_TRUE(processor->invertMask());
    EXPECT_FALSE(screen->supportsInversion());
    processor->setMaskType(QVDualMaskType(QVDualMaskTypeMirror));
    EXPECT_TRUE(processor->invertMask());
    screen->invertSelected();
    // From the inverted state one more selection turns inversion off, so the item toggles.
    EXPECT_FALSE(processor->invertMask());

    press(QVStateBarItemTrash);
    // Trash changes the strength from 0.5 to 0. That is a strength change under None too, but
    // unlike the 0.2 set below it must not lead to Constant.
    EXPECT_EQ(processor->maskType().value(), QVDualMaskTypeNone) << "the strength's return to 0 does not switch";
    EXPECT_DOUBLE_EQ(processor->intensity(), 0);
    EXPECT_EQ(processor->invertMask(), screen->invertState());
    // Strength 0 leaves the photo as it is, so the screen counts as passthrough and Trash has
    // nothing left to delete.
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
    EXPECT_FALSE(trashShown());
    EXPECT_EQ(lastStepTexts().first, "Undo: Delete Mirror");

    // The first strength change blurs the whole photo.
    processor->setIntensity(0.2);
    EXPECT_EQ(processor->maskType().value(), QVDualMaskTypeConstant);
    // Constant forces inversion whatever was chosen before; the choice was off when Trash was
    // pressed.
    EXPECT_TRUE(processor->invertMask());
    EXPECT_TRUE(trashShown());
    processor->setIntensity(0);
    // Passthrough depends on the strength here, so it holds under Constant as well and not just
    // under None.
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState());
}

// The mask types picked in the toolbar as a finger picks them, on each screen: every pick reaches
// the processor and is one step, and the widget shows.
TEST_F(QVTargetScreenTest, PicksEachMaskTypeFromTheToolbar) { picksEachMaskTypeFromTheToolbar(); }
TEST_F(QVDuoScreenTest, PicksEachMaskTypeFromTheToolbar) { picksEachMaskTypeFromTheToolbar(); }
TEST_F(QVTiltShiftScreenTest, PicksEachMaskTypeFromTheToolbar) { picksEachMaskTypeFromTheToolbar(); }

TEST_F(QVTiltShiftScreenTest, EdgeAvoidingMaskBrushesHaveSigmaOne) {
    open();
    ASSERT_TRUE(screen->maskBehavior());
    auto provider = screen->customBrushModelProvider();
    ASSERT_TRUE(provider);
    // The mask behaviour must use the very provider the screen hands out, or the sigma values
    // checked below would not reach the brushes it paints with.
    EXPECT_EQ(screen->maskBehavior()->customBrushModelProvider(), provider);
    // The preview brush made from the provider paints in the category's colour.
    const MVVector4 colour = mv_mvVector(*qv_colorForCategory(screen->model()->featureCategory()));
    // Just the three colour components are compared; the fourth is left open.
    const MVVector4 tint = screen->maskBehavior()->visualizableBrush()->intensity();
    EXPECT_FLOAT_EQ(tint.x, colour.x);
    EXPECT_FLOAT_EQ(tint.y, colour.y);
    EXPECT_FLOAT_EQ(tint.z, colour.z);
    auto edge = provider->modelOfEdgeAvoidingPaintingBrush();
    auto erase = provider->modelOfEdgeAvoidingErasingBrush();
    ASSERT_TRUE(edge && erase);
    // Painting and erasing are checked separately because each brush has its own model.
    EXPECT_DOUBLE_EQ(edge->valueForKey("sigma")->doubleValue(), 1);
    EXPECT_DOUBLE_EQ(erase->valueForKey("sigma")->doubleValue(), 1);
    // The plain brushes are the default provider's.
    const QVMaskBehaviorBrushModelProvider defaults;
    // Equality with a freshly made default provider shows that the screen's provider leaves plain
    // painting untouched.
    EXPECT_TRUE(provider->modelOfPaintingBrush()->isEqual(*defaults.modelOfPaintingBrush()));
}

TEST_F(QVDuoScreenTest, OpensInItsFirstPresetAndCountsConstantAsPassthrough) {
    open();
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->maskType().value(), QVDualMaskTypeRadial) << "the first preset places a radial mask";
    EXPECT_TRUE(processor->hasPlacedMask());
    // Unlike the other two screens, Duo starts from a preset, and its effect is visible at once.
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());
    processor->setMaskType(QVDualMaskType(QVDualMaskTypeConstant));
    // Constant alone makes the difference here: the colours stay as they were, and going to Linear
    // ends the passthrough state again.
    EXPECT_TRUE(screen->imageProcessorAtPassthroughState()) << "Constant counts as passthrough at opacity 1";
    processor->setMaskType(QVDualMaskType(QVDualMaskTypeLinear));
    EXPECT_FALSE(screen->imageProcessorAtPassthroughState());
}

TEST_F(QVDuoScreenTest, AColourDragIsOneStepAndTheBlendModeInUseChangesNothing) {
    open();
    auto processor = screen->featureProcessor();
    // Without a colour item the picker changes nothing.
    const MVVector4 blue = processor->blueColor();
    screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(1, 0, 0));
    EXPECT_EQ(processor->blueColor(), blue);

    select({"Colors", "Colors.Blue Color"});
    // The active item has the colour item's type, so it is cast to the base type before the two
    // pointers are compared.
    ASSERT_EQ(std::static_pointer_cast<QVFeatureItem>(screen->activeColorItem()), item("Colors.Blue Color"));
    const std::size_t before = steps();
    // Began, changed and ended must come in this order. The changes in between update the
    // processor straight away, and the end turns them into one step.
    screen->colorPickerColorChangeBegan(*screen->colorPicker());
    EXPECT_TRUE(screen->processToScreen());
    for (double red : {0.2, 0.5, 0.8}) screen->colorPickerColorChanged(*screen->colorPicker(), pf::Color::rgba(red, 0.3, 0.1));
    screen->colorPickerColorChangeEnded(*screen->colorPicker());
    frame();
    EXPECT_FALSE(screen->processToScreen());
    // The last of the three reds stays. Undo then has to go back to the colour before the drag and
    // not to 0.5.
    EXPECT_FLOAT_EQ(processor->blueColor().x, 0.8f);
    ASSERT_EQ(steps(), before + 1);
    press(QVStateBarItemUndo);
    EXPECT_EQ(processor->blueColor(), blue);

    // Builds the item's key from the current mode: the first 14 characters, "QVDuoBlendMode", are
    // dropped, so "QVDuoBlendModeOverlay" would give "Colors.Blending.Overlay".
    const auto mode = processor->blendMode();
    const pf::Dictionary model = processor->inputModel();
    screen->blendingItemSelected(item(std::string("Colors.Blending.") + std::string(*mode.name()).substr(14)));
    // The whole input model is compared, so choosing the mode in use again may not alter any other
    // value either.
    EXPECT_EQ(processor->inputModel(), model);
    screen->blendingItemSelected(item("Colors.Blending.Multiply"));
    EXPECT_EQ(processor->blendMode().value(), QVDuoBlendModeMultiply);
}

// The three models, read by Python's plistlib beside our reader: the mask items, their values,
// the feature's own items, duo's presets (never the constant mask) and every image they name.
TEST(QVDualMaskFeatureModelsTest, ModelsHoldTheMaskItemsAndDuoPresetsPlaceAWidgetMask) {
    // A plain TEST has no fixture to do this. The model files name their classes as text, so the
    // classes are registered before a model is loaded.
    QVFeatureRegisterClasses();
    QVToneFeaturesRegisterClasses();
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 is not installed");
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("dualmask_models");
    const std::string stem = (scratch.path() / "dualmask_models").string();
    const std::string script = stem + ".py", out = stem + ".out";
    // Writes a script that prints a line per item: key path, type, value name and target path. An
    // absent value leaves two spaces in a row, and a category without a key starts its line with a
    // space; the expected texts below count on both. The stream is a temporary, so the file is
    // closed before Python reads it.
    std::ofstream(script)
        << "import plistlib, sys, os\n"
           "m = plistlib.load(open(sys.argv[1], 'rb'))\n"
           "res = os.path.dirname(sys.argv[1])\n"
           "def walk(items, prefix):\n"
           "    for i in items:\n"
           "        k = prefix + i.get('key', '')\n"
           "        v = i.get('value')\n"
           "        print(k, i.get('type', ''), v['name'] if isinstance(v, dict) else '',\n"
           "              i.get('targetObjectValueKeyPath', '') or i.get('targetObjectItemKeyPath', ''))\n"
           "        if 'imageName' in i and i['imageName'] not in sys.argv[2].split(',') and not os.path.exists(os.path.join(res, i['imageName'] + '.png')):\n"
           "            print('missing image', i['imageName'])\n"
           "        if 'inputModel' in i: print('preset', i['inputModel'].get('maskType', 'none'))\n"
           "        walk(i.get('items', []), k + '.')\n"
           "print(m['featureProcessorClass'], m['hasMaskMode'], m['hasUndoFunctionality'])\n"
           "walk(m['categories'], '')\n";
    // Each model is read twice, by our reader and by the script, so an error in one reader doesn't
    // hide behind the other.
    for (const char* name : {"QVTargetFeatureModel", "QVDuoFeatureModel", "QVTiltShiftFeatureModel"}) {
        SCOPED_TRACE(name);
        const auto path = pf::Bundle::main().pathForResource(name, "plist");
        ASSERT_TRUE(path);
        auto feature = QVFeature::loadFeatureFromPlist(*path);
        ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();
        // The second argument lists the icons that need no image file; any other named image must
        // lie beside the model. A key the script requires, such as hasMaskMode, ends Python with
        // an error when it is absent, and the test stops here.
        ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + path->string() + " " + qvtest::drawnIconNames() + " > " + out).c_str()), 0);
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("missing image"), std::string::npos) << text;
        // The script's first line gives the processor class and then the two flags, which Python
        // prints as "True".
        EXPECT_NE(text.find("True True"), std::string::npos) << "mask mode and undo";
        for (const char* line : {"Tools.Widget QVFeatureSelectableItem",
                                 "Tools.MaskType QVFeatureItemCollection  maskType",
                                 "Tools.MaskType.Radial QVFeatureSelectableItem QVDualMaskTypeRadial",
                                 "Tools.MaskType.Linear QVFeatureSelectableItem QVDualMaskTypeLinear",
                                 "Tools.MaskType.Mirror QVFeatureSelectableItem QVDualMaskTypeMirror",
                                 "\n QVFeatureMaskCategory"})
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        EXPECT_EQ(text.find("QVDualMaskTypeConstant"), std::string::npos) << "no item or preset leads to Constant";
        // Our reader agrees on the items and their mask types.
        for (const char* type : {"Radial", "Linear", "Mirror"}) {
            auto item = std::dynamic_pointer_cast<QVFeatureSelectableItem>(
                (*feature)->itemForKeyPath(std::string("Tools.MaskType.") + type));
            ASSERT_TRUE(item) << type;
            auto value = item->value().structValue<QVDualMaskType>();
            // Two conditions: the value must hold a mask type at all, and its number must be one
            // that has a name.
            ASSERT_TRUE(value && value->name());
            EXPECT_EQ(*value->name(), std::string("QVDualMaskType") + type);
        }
        // The script found this category without a key, yet our reader offers it under "Mask".
        EXPECT_TRUE((*feature)->itemForKeyPath("Mask"));
    }
    // Duo's presets each place a widget mask, and our preset reading gives the processor those
    // values (a centre inside the photo, the mask type by name).
    const auto duoPath = pf::Bundle::main().pathForResource("QVDuoFeatureModel", "plist");
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + duoPath->string() + " " + qvtest::drawnIconNames() + " > " + out).c_str()), 0);
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t presets = 0;
    // Goes through the "preset" lines. The marker is 7 characters long, so the type is the text
    // from there to the end of the line. A preset without a mask type prints "none" and fails the
    // check. "Presets" doesn't match, because of its capital and its final s.
    for (std::size_t at = text.find("preset "); at != std::string::npos; at = text.find("preset ", at + 1)) {
        ++presets;
        const std::string type = text.substr(at + 7, text.find('\n', at) - at - 7);
        EXPECT_TRUE(type == "QVDualMaskTypeRadial" || type == "QVDualMaskTypeLinear" || type == "QVDualMaskTypeMirror")
            << type;
    }
    // Without this count the loop would also pass if it found no preset at all.
    EXPECT_GE(presets, 3u);
    // The two spaces stand around the missing value: a colour item names its target and has no
    // value of its own.
    EXPECT_NE(text.find("Colors.Blue Color QVFeatureColorItem  blueColor"), std::string::npos) << text;
    EXPECT_NE(text.find("Colors.Blending.Overlay QVFeatureSelectableItem QVDuoBlendModeOverlay"), std::string::npos);
    EXPECT_NE(text.find("Presets QVFeaturePresetsCategory"), std::string::npos);
}

}  // namespace QVDualMaskViewControllerTest_
}  // namespace
