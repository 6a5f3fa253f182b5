/*
 * Turns hex literals, a table of category colours and one bundled JSON list into colours for the
 * screens. Plain roles parse a literal or reuse another role, so a change to a shared one such as
 * qv_backgroundColor() reaches the dimming view, the intro gradient and the brush overlay too.
 * Category roles go through column(), which picks a row by category value and a cell by member
 * pointer, and some then adjust the alpha. The two camera toolbar roles choose by the main
 * screen's height. The colour picker's list is the only state kept between calls.
 */
#include "app/foundation/appearance/QVPalette.h"

#include <algorithm>
#include <iterator>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"

namespace {

// Meant for literals in this file, with or without the "#": a malformed one fails an assertion
// instead of returning an error.
pf::Color hex(const char* text) {
    return qv_colorWithHex(text);
}

// One category's colours as hex text, parsed only when asked for. The overlay has eight digits
// with alpha first: in "#A8202047" the A8 is 168 / 255, about 0.66 opaque.
struct CategoryColors {
    const char* primary;
    const char* secondary;
    const char* darkOverlay;
    const char* thumbnailLabel;   // null: black
    const char* userPresetLabel;  // null: black
};

// Indexed directly by the category's numeric value, so the row order must follow the values of
// QVCategory. A category added without a row at its position gets no colour, or another
// category's.
const CategoryColors kCategoryColors[] = {
    {"#6868E8", "#5B5BCC", "#A8202047", nullptr, nullptr},
    {"#5A72E8", "#4E63C9", "#A81E284C", "#141933", "#313F80"},
    {"#4C80E6", "#4271C9", "#A81A2D4C", "#111C33", "#2A4780"},
    {"#3E84DE", "#3674C2", "#A8142B44", "#0E1E33", "#23497C"},
    {"#3C95DD", "#3481BF", "#A8132F42", "#0E2233", "#22547C"},
    {"#3BA9E0", "#3392C2", "#A8123644", "#0D2633", "#1E5773"},
    {"#3CB9DE", "#34A2C2", "#A8133B44", "#0F2F38", "#1F6073"},
    {"#3BC8D6", "#33ACB8", "#A810383A", "#0F3438", "#1E646B"},
    {"#42D1CD", "#39B5B1", "#A8113533", "#123837", "#247371"},
};

// Null for an absent category and for a value past the last row; with nine rows, 8 is the highest
// accepted. The pointer refers to the static table and is never owned by the caller.
const CategoryColors* rowOf(const QVOptionalCategory& category) {
    if (!category || category->value() >= std::size(kCategoryColors)) return nullptr;
    return &kCategoryColors[category->value()];
}

// Keeps two kinds of absence apart: no row gives nullopt, while a row whose cell is null gives
// black. So the thumbnail label of value 0 is black, and that of value 9 is nullopt.
std::optional<pf::Color> column(const QVOptionalCategory& category, const char* CategoryColors::*field) {
    const CategoryColors* row = rowOf(category);
    if (!row) return std::nullopt;
    const char* text = row->*field;
    return text ? hex(text) : pf::Color::black();
}

// Passes an absent colour through, so the callers below need no check of their own.
std::optional<pf::Color> withAlpha(std::optional<pf::Color> color, double alpha) {
    if (color) color = color->withAlpha(alpha);
    return color;
}

const QVCategory kText(QVCategoryText);

}  // namespace

pf::Color qv_backgroundColor() {
    return hex("202023");
}
pf::Color qv_activeColor() {
    return pf::Color::white();
}
pf::Color qv_inactiveColor() {
    return hex("AEACB7");
}
pf::Color qv_inactiveSecondaryColor() {
    return hex("#9897A1");
}
pf::Color qv_inactiveDarkColor() {
    return hex("#615F66");
}
pf::Color qv_mvViewBackgroundColor() {
    return hex("#2F2F33");
}
// Derived from the screen background, so the two keep the same hue when that literal changes.
pf::Color qv_dimmingViewBackgroundColor() {
    return qv_backgroundColor().withAlpha(0.7);
}
pf::Color qv_adjustWidgetBackgroundColor() {
    return hex("#1C274C");
}
pf::Color qv_adjustGreyHistogramColor() {
    return hex("#CCDCFF");
}
pf::Color qv_adjustRedHistogramColor() {
    return hex("#F4404E");
}
pf::Color qv_adjustGreenHistogramColor() {
    return hex("#00F39A");
}
pf::Color qv_adjustBlueHistogramColor() {
    return hex("#1A68FF");
}
pf::Color qv_adjustGreyCurveColor() {
    return hex("#FFFFFF");
}
pf::Color qv_adjustRedCurveColor() {
    return hex("#F4404E");
}
pf::Color qv_adjustGreenCurveColor() {
    return hex("#00F39A");
}
pf::Color qv_adjustBlueCurveColor() {
    return hex("#1A68FF");
}
pf::Color qv_mainScreenColor() {
    return hex("#8579F2");
}
pf::Color qv_mainScreenSecondaryColor() {
    return hex("#6863C1");
}
pf::Color qv_rowBackgroundColor() {
    return hex("#343438");
}
pf::Color qv_rowBackgroundHighlightedColor() {
    return hex("#3B3B40");
}
pf::Color qv_photoThumbnailBackgroundColor() {
    return hex("#28282B");
}
pf::Color qv_unsavedProjectBadgeColor() {
    return qv_inactiveSecondaryColor();
}
pf::Color qv_sliderIndicatorBorderColor() {
    return pf::Color::black().withAlpha(0.5);
}
pf::Color qv_helpSectionHeaderBackgroundColor() {
    return pf::Color::clear();
}
pf::Color qv_helpSectionHeaderTextColor() {
    return pf::Color::white();
}
pf::Color qv_helpPlaceholderBackgroundColor() {
    return hex("47474C");
}
pf::Color qv_tutorialPlaceholderBackgroundColor() {
    return hex("47474C");
}
pf::Color qv_toolTipTextColor() {
    return pf::Color::white();
}
pf::Color qv_toolTipButtonTextColor() {
    return pf::Color::white();
}
pf::Color qv_keyboardToolbarConfirmButtonTextColor() {
    return pf::Color::white();
}
// Dereferenced without a check, which holds only while QVCategoryText has a row in
// kCategoryColors; the other roles built on kText or QVCategoryMain depend on their rows in the
// same way.
pf::Color qv_keyboardToolbarConfirmButtonBackgroundColor() {
    return *qv_secondaryColorForCategory(kText);
}
pf::Color qv_keyboardToolbarConfirmButtonHighlightedBackgroundColor() {
    return *qv_colorForCategory(kText);
}
pf::Color qv_memeButtonColor() {
    return hex("BDBBC9");
}
pf::Color qv_memeHighlightedButtonColor() {
    return *qv_colorForCategory(kText);
}
pf::Color qv_snapIndicatorColor() {
    return pf::Color::grey(1.0, 0.7);
}
pf::Color qv_snapIndicatorShadowColor() {
    return pf::Color::black();
}
pf::Color qv_alertTwoButtonsHighlightedBackgroundColor() {
    return hex("7676FF");
}
pf::Color qv_quarvelMenuSwitchOnColor() {
    return *qv_colorForCategory(QVCategory(QVCategoryMain));
}
pf::Color qv_quarvelMenuSwitchOffColor() {
    return qv_inactiveColor();
}
pf::Color qv_quarvelMenuSliderThumbColor() {
    return pf::Color::white();
}
pf::Color qv_quarvelMenuSliderEmptyColor() {
    return hex("615F66");
}
pf::Color qv_quarvelMenuSliderPrimaryColor() {
    return *qv_colorForCategory(QVCategory(QVCategoryMain));
}
pf::Color qv_quarvelMenuSliderSecondaryColor() {
    return hex("5050B3");
}
pf::Color qv_quarvelMenuSliderCaptionsColor() {
    return qv_inactiveColor();
}
pf::Color qv_unselectableObjectBoundingBoxColor() {
    return pf::Color::grey(0.5, 0.5);
}
pf::Color qv_toolbarIconColor() {
    return qv_inactiveColor();
}
pf::Color qv_introBackgroundGradientStartColor() {
    return hex("#29292D");
}
pf::Color qv_introBackgroundGradientEndColor() {
    return qv_backgroundColor();
}
pf::Color qv_animatedSessionStepIndexBackgroundColor() {
    return hex("202023");
}
pf::Color qv_animatedSessionStepIndexEditedBackgroundColor() {
    return hex("6868E8");
}
// The alpha is part of the literal: A6 is 166 / 255, about 0.65, over the same 202023 as the step
// index background.
pf::Color qv_animatedSessionStepCaptionBackgroundColor() {
    return hex("A6202023");
}
pf::Color qv_animatedSessionTextColor() {
    return hex("FFFFFF");
}
pf::Color qv_animatedSessionLightSolidBackgroundColor() {
    return hex("959599");
}
pf::Color qv_animatedSessionDarkSolidBackgroundColor() {
    return hex("3F3F44");
}
pf::Color qv_animatedSessionPreviewProcessingBackgroundColor() {
    return hex("47474C");
}
pf::Color qv_brushOverlayBackgroundColor() {
    return qv_backgroundColor().withAlpha(0.95);
}
pf::Color qv_brushOverlaySmallPolygonColor() {
    return hex("535256").withAlpha(0.35);
}
pf::Color qv_brushOverlayLargePolygonColor() {
    return hex("615F66").withAlpha(0.45);
}

// Translucent at 480 and 1024, solid at the heights between. qv_cameraTranslucentToolbar in
// QVScreenMetrics.cpp answers true for the same two heights, so the two tables have to change
// together. The colours are wrapped in pf::Value because that is what a height table holds.
pf::Color qv_cameraToolbarBackgroundColor() {
    const pf::Value translucent = pf::Value::fromStruct(qv_mvViewBackgroundColor().withAlpha(0.6));
    const pf::Value solid = pf::Value::fromStruct(qv_mvViewBackgroundColor());
    return qv_colorForHeight(
        *pf::Screen::mainScreen(),
        qv_heightTable({{480, translucent}, {568, solid}, {667, solid}, {736, solid}, {1024, translucent}}));
}

// White falls on the heights where the toolbar is translucent, the inactive grey on those where it
// is solid.
pf::Color qv_cameraToolbarIconColor() {
    const pf::Value white = pf::Value::fromStruct(pf::Color::white());
    const pf::Value inactive = pf::Value::fromStruct(qv_inactiveColor());
    return qv_colorForHeight(
        *pf::Screen::mainScreen(),
        qv_heightTable({{480, white}, {568, inactive}, {667, inactive}, {736, inactive}, {1024, white}}));
}

std::optional<pf::Color> qv_colorForCategory(QVOptionalCategory category) {
    return column(category, &CategoryColors::primary);
}
std::optional<pf::Color> qv_secondaryColorForCategory(QVOptionalCategory category) {
    return column(category, &CategoryColors::secondary);
}
std::optional<pf::Color> qv_darkOverlayColorForCategory(QVOptionalCategory category) {
    return column(category, &CategoryColors::darkOverlay);
}
std::optional<pf::Color> qv_thumbnailLabelColorForCategory(QVOptionalCategory category) {
    return column(category, &CategoryColors::thumbnailLabel);
}
std::optional<pf::Color> qv_userPresetLabelColorForCategory(QVOptionalCategory category) {
    return column(category, &CategoryColors::userPresetLabel);
}

// The main category takes the screen background instead of its table colour. The null check must
// come first because value() is read through the optional; a value without a row still ends as
// nullopt in the table lookup.
std::optional<pf::Color> qv_normalCategoryColorForCategory(QVOptionalCategory category) {
    if (!category) return std::nullopt;
    if (category->value() == QVCategoryMain) return qv_backgroundColor();
    return qv_secondaryColorForCategory(category);
}

// For the main category this equals the normal colour, so highlighting changes nothing there;
// other categories move from secondary to primary.
std::optional<pf::Color> qv_highlightedCategoryColorForCategory(QVOptionalCategory category) {
    if (!category) return std::nullopt;
    if (category->value() == QVCategoryMain) return qv_backgroundColor();
    return qv_colorForCategory(category);
}

// Normal and highlighted share the primary colour and differ only in alpha, 0.65 against 0.9; the
// disabled state uses the secondary one at 0.45.
std::optional<pf::Color> qv_stateBarButtonsNormalBackgroundColorForCategory(QVOptionalCategory category) {
    return withAlpha(qv_colorForCategory(category), 0.65);
}
std::optional<pf::Color> qv_stateBarButtonsDisabledBackgroundColorForCategory(QVOptionalCategory category) {
    return withAlpha(qv_secondaryColorForCategory(category), 0.45);
}
std::optional<pf::Color> qv_stateBarButtonsHighlightedBackgroundColorForCategory(QVOptionalCategory category) {
    return withAlpha(qv_colorForCategory(category), 0.9);
}
std::optional<pf::Color> qv_toolTipButtonBackgroundColorForCategory(QVOptionalCategory category) {
    return qv_secondaryColorForCategory(category);
}
std::optional<pf::Color> qv_toolTipButtonHighlightedBackgroundColorForCategory(QVOptionalCategory category) {
    return qv_colorForCategory(category);
}
std::optional<pf::Color> qv_toolTipIconBackgroundColorForCategory(QVOptionalCategory category) {
    return withAlpha(qv_colorForCategory(category), 0.5);
}
std::optional<pf::Color> qv_toolbarHighlightedIconColorForCategory(QVOptionalCategory category) {
    return qv_colorForCategory(category);
}

const std::vector<pf::Color>& qv_colorPickerSystemColors() {
    // The lambda runs on the first call only, and the language makes that initialization
    // thread-safe. Its result is kept whichever way it ends, so after a failure the two fallback
    // colours stay until the process restarts, even if the file is repaired. The returned
    // reference stays valid until static objects are destroyed at exit.
    static const std::vector<pf::Color> colors = [] {
        // The palette ships with the application. One that cannot be read (edited by hand, cut
        // short) leaves the colour picker black and white as its preset swatches, said once with
        // the file and the cause; the picker's wheel still gives every colour.
        auto path = pf::Bundle::main().pathForResource("QVColorPickerSystemColors", "json");
        // Doubles as the failure flag: it stays empty only on the branch that fills the list.
        std::string cause;
        std::vector<pf::Color> read;
        if (!path) {
            cause = "it is not in the bundle";
        } else if (auto json = pf::Json::readFile(*path); !json) {
            cause = qv_errorCauseDescription(json.error());
        } else if (!json->isArray()) {
            // Has to precede the tests below, which call array(). The json declared in the earlier
            // condition remains in scope through the rest of the chain.
            cause = "its top level is not a list";
        } else if (std::any_of(json->array().begin(), json->array().end(),
                               [](const pf::Value& value) { return !value.isString(); })) {
            cause = "an entry is not a colour's hex value";
        } else if (json->array().empty()) {
            // any_of is false for an empty list, so without this branch an empty file would count
            // as a success and leave the picker with no swatches.
            cause = "it lists no colours";
        } else {
            read = qv_colorsWithHexValues(json->array());
        }
        if (!cause.empty()) {
            MVLogError("The colour picker offers black and white alone: the file %s cannot be read: %s",
                       path ? path->c_str() : "QVColorPickerSystemColors.json", cause.c_str());
            read = {pf::Color::rgba(0, 0, 0, 1), pf::Color::rgba(1, 1, 1, 1)};
        }
        return read;
    }();
    return colors;
}
