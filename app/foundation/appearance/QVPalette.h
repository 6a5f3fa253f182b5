/*
 * Declares the colour of each visual role, so that screens name a purpose and not a hex value.
 * Roles fall into three kinds: fixed ones, ones that follow the main screen's height, and ones
 * that take a category and return an optional the caller has to test. Several are defined through
 * others, so roles that look alike may be tied together or merely equal by value. Since nothing
 * notifies a view of a change, the height-based ones have to be asked for again when the screen
 * changes.
 */
#pragma once

#include <optional>
#include <vector>

#include "app/feature/collections/QVCategory.h"
#include "platform/graphics/Color.h"

// Every colour the application's own screens draw with. Colours are made afresh on each call;
// only the colour picker's system colours are read once (from the bundle resource
// "QVColorPickerSystemColors.json") and kept.

pf::Color qv_backgroundColor();
pf::Color qv_activeColor();
pf::Color qv_inactiveColor();
pf::Color qv_inactiveSecondaryColor();
pf::Color qv_inactiveDarkColor();
pf::Color qv_mvViewBackgroundColor();
// The background colour at alpha 0.7, so what lies beneath shows through.
pf::Color qv_dimmingViewBackgroundColor();
pf::Color qv_adjustWidgetBackgroundColor();
pf::Color qv_adjustGreyHistogramColor();
pf::Color qv_adjustRedHistogramColor();
pf::Color qv_adjustGreenHistogramColor();
pf::Color qv_adjustBlueHistogramColor();
pf::Color qv_adjustGreyCurveColor();
pf::Color qv_adjustRedCurveColor();
pf::Color qv_adjustGreenCurveColor();
pf::Color qv_adjustBlueCurveColor();
pf::Color qv_mainScreenColor();
pf::Color qv_mainScreenSecondaryColor();
pf::Color qv_rowBackgroundColor();
pf::Color qv_rowBackgroundHighlightedColor();
pf::Color qv_photoThumbnailBackgroundColor();
// Follows qv_inactiveSecondaryColor, and changes with it.
pf::Color qv_unsavedProjectBadgeColor();
pf::Color qv_sliderIndicatorBorderColor();
pf::Color qv_helpSectionHeaderBackgroundColor();
pf::Color qv_helpSectionHeaderTextColor();
pf::Color qv_helpPlaceholderBackgroundColor();
pf::Color qv_tutorialPlaceholderBackgroundColor();
pf::Color qv_toolTipTextColor();
pf::Color qv_toolTipButtonTextColor();
pf::Color qv_keyboardToolbarConfirmButtonTextColor();
// The text category's secondary colour; the highlighted version below is its primary one, so both
// follow the category table.
pf::Color qv_keyboardToolbarConfirmButtonBackgroundColor();
pf::Color qv_keyboardToolbarConfirmButtonHighlightedBackgroundColor();
pf::Color qv_memeButtonColor();
pf::Color qv_memeHighlightedButtonColor();
pf::Color qv_snapIndicatorColor();
pf::Color qv_snapIndicatorShadowColor();
pf::Color qv_alertTwoButtonsHighlightedBackgroundColor();
pf::Color qv_unselectableObjectBoundingBoxColor();
pf::Color qv_toolbarIconColor();
pf::Color qv_introBackgroundGradientStartColor();
pf::Color qv_introBackgroundGradientEndColor();
pf::Color qv_animatedSessionStepIndexBackgroundColor();
// Equal to the first row of the category table by value only: it is a separate literal and does
// not follow that table.
pf::Color qv_animatedSessionStepIndexEditedBackgroundColor();
pf::Color qv_animatedSessionStepCaptionBackgroundColor();
pf::Color qv_animatedSessionTextColor();
pf::Color qv_animatedSessionLightSolidBackgroundColor();
pf::Color qv_animatedSessionDarkSolidBackgroundColor();
pf::Color qv_animatedSessionPreviewProcessingBackgroundColor();
pf::Color qv_brushOverlayBackgroundColor();
pf::Color qv_brushOverlaySmallPolygonColor();
pf::Color qv_brushOverlayLargePolygonColor();

// By the main screen's height.
pf::Color qv_cameraToolbarBackgroundColor();
// Pairs with the background above: white where that is translucent, the inactive grey where it is
// solid.
pf::Color qv_cameraToolbarIconColor();

// By category: none for no category or a value above Finalize.
using QVOptionalCategory = std::optional<QVCategory>;
// The primary colour, on which the highlighted and most of the translucent roles below are built.
std::optional<pf::Color> qv_colorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_secondaryColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_darkOverlayColorForCategory(QVOptionalCategory category);
// An engaged result may be plain black, which stands for a category without a label colour of its
// own; only an empty one means that the category is unknown.
std::optional<pf::Color> qv_thumbnailLabelColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_userPresetLabelColorForCategory(QVOptionalCategory category);
// The main category gives the screen background here and in the highlighted version, not its table
// colour.
std::optional<pf::Color> qv_normalCategoryColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_highlightedCategoryColorForCategory(QVOptionalCategory category);
// The three state bar roles carry their own alpha, so the colour drawn depends on what lies behind
// the button.
std::optional<pf::Color> qv_stateBarButtonsNormalBackgroundColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_stateBarButtonsDisabledBackgroundColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_stateBarButtonsHighlightedBackgroundColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_toolTipButtonBackgroundColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_toolTipButtonHighlightedBackgroundColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_toolTipIconBackgroundColorForCategory(QVOptionalCategory category);
std::optional<pf::Color> qv_toolbarHighlightedIconColorForCategory(QVOptionalCategory category);

// The settings menu's controls (switch and slider).
pf::Color qv_quarvelMenuSwitchOnColor();
pf::Color qv_quarvelMenuSwitchOffColor();
pf::Color qv_quarvelMenuSliderThumbColor();
pf::Color qv_quarvelMenuSliderEmptyColor();
// Same source as the switch's on colour, the main category's primary, whereas the secondary part
// of the slider is a fixed literal.
pf::Color qv_quarvelMenuSliderPrimaryColor();
pf::Color qv_quarvelMenuSliderSecondaryColor();
pf::Color qv_quarvelMenuSliderCaptionsColor();

// The colour picker's system colours: the same list on every call.
const std::vector<pf::Color>& qv_colorPickerSystemColors();
