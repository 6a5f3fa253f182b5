/*
 * Maps each role in the settings menu to a colour, drawn either from the application's shared
 * colours or from a hex literal held here. Roles that use the active, inactive, background or Main
 * category colour follow a change made there, while the literals change only in this file.
 */
#include "app/menu/appearance/QVMenuPalette.h"

#include "app/foundation/appearance/QVColorUtilities.h"

namespace {

// Relies on the Main category having a colour, as the result is dereferenced unchecked.
pf::Color qvMenuMainCategoryColor() {
    return *qv_colorForCategory(QVCategory(QVCategoryMain));
}

}  // namespace

pf::Color qv_quarvelMenuBackgroundGradientTopColor() {
    return qv_colorWithHex("FF242433");
}
// The leading 9F is the alpha, 159/255 or about 0.62, so this end of the gradient is translucent
// while the top, with FF, is opaque.
pf::Color qv_quarvelMenuBackgroundGradientBottomColor() {
    return qv_colorWithHex("9F6868E8");
}
pf::Color qv_quarvelMenuTitleColor() {
    return qv_inactiveColor();
}
pf::Color qv_quarvelMenuItemBackgroundColor() {
    return qv_backgroundColor().withAlpha(0.8);
}
pf::Color qv_quarvelMenuSeparatorColor() {
    return qv_colorWithHex("#4A4A4D");
}
pf::Color qv_quarvelMenuSectionTitleColor() {
    return qv_activeColor();
}
pf::Color qv_quarvelMenuSectionTitleBackgroundColor() {
    return qvMenuMainCategoryColor();
}
pf::Color qv_quarvelMenuCategoryTextColor() {
    return qv_activeColor();
}
pf::Color qv_quarvelMenuFeedbackBackgroundColor() {
    return qv_mvViewBackgroundColor().withAlpha(0.65);
}
pf::Color qv_quarvelMenuFeedbackTextColor() {
    return qv_inactiveColor();
}
pf::Color qv_quarvelMenuFeedbackTextHighlightedColor() {
    return qvMenuMainCategoryColor();
}
pf::Color qv_quarvelMenuSettingsTextColor() {
    return qv_inactiveColor();
}
pf::Color qv_quarvelMenuSettingsValueTextColor() {
    return qv_inactiveColor();
}
pf::Color qv_quarvelMenuSettingsActionTextColor() {
    return qvMenuMainCategoryColor();
}
pf::Color qv_quarvelMenuDescriptionTextColor() {
    return qv_colorWithHex("9897A1");
}
pf::Color qv_quarvelMenuDescriptionBackgroundColor() {
    // Alpha B3 is 179/255, about 0.70, over the grey 2F2F33.
    return qv_colorWithHex("B32F2F33");
}
pf::Color qv_quarvelMenuDividerColor() {
    return qv_colorWithHex("#0B0B0D");
}
pf::Color qv_quarvelMenuLinkedAccountDisconnectedColor() {
    return qv_colorWithHex("5050B3");
}
pf::Color qv_quarvelMenuLinkedAccountConnectedColor() {
    return qvMenuMainCategoryColor();
}
pf::Color qv_quarvelMenuLinkedAccountServiceNameColor() {
    return qv_inactiveColor();
}
pf::Color qv_quarvelMenuLinkedAccountUsernameColor() {
    return qv_activeColor();
}
pf::Color qv_quarvelMenuLinkedAccountSignInTextColor() {
    return qvMenuMainCategoryColor();
}
pf::Color qv_quarvelMenuLinkedAccountSignInBackgroundColor() {
    return pf::Color::clear();
}
pf::Color qv_quarvelMenuLinkedAccountSignOutTextColor() {
    return pf::Color::white();
}
pf::Color qv_quarvelMenuLinkedAccountSignOutBackgroundColor() {
    // The same value as the disconnected colour but a separate literal, so changing one leaves the
    // other as it is.
    return qv_colorWithHex("5050B3");
}
