/*
 * Turns the font names used by menu files into real fonts and fixes the sizes of the menu's own
 * screens. The fixed fonts go through the menu's face functions, so swapping a face there changes
 * each screen font built on it.
 */
#include "app/menu/appearance/QVQuarvelMenuFont.h"

#include "app/foundation/appearance/QVFonts.h"

pf::Font QVQuarvelMenuFont::fontWithSize(double size) const {
    switch (value()) {
    case QVQuarvelMenuFontStandard:
        return qv_quarvelMenuStandardFontWithSize(size);
    case QVQuarvelMenuFontBold:
        return qv_quarvelMenuBoldFontWithSize(size);
    case QVQuarvelMenuFontLight:
        return qv_quarvelMenuLightFontWithSize(size);
    case QVQuarvelMenuFontLightItalic:
        return qv_quarvelMenuLightItalicFontWithSize(size);
    default:
        break;
    }
    // Reached only by a value outside the four fields. If the assertion lets execution go on, the
    // standard face is returned, so the caller still has a font to draw with.
    MVAssert(false, "Could not find mapping for enum value %s", description().c_str());
    return qv_quarvelMenuStandardFontWithSize(size);
}

pf::Font qv_quarvelMenuStandardFontWithSize(double size) {
    return qv_standardFontWithSize(size);
}
pf::Font qv_quarvelMenuBoldFontWithSize(double size) {
    return qv_boldFontWithSize(size);
}
pf::Font qv_quarvelMenuLightItalicFontWithSize(double size) {
    return qv_lightItalicFontWithSize(size);
}
pf::Font qv_quarvelMenuTitleFont() {
    return qv_quarvelMenuLightItalicFontWithSize(20);
}
pf::Font qv_quarvelMenuTextFont() {
    return qv_quarvelMenuLightItalicFontWithSize(17);
}
pf::Font qv_quarvelMenuNavigationTitleFont() {
    return qv_quarvelMenuLightItalicFontWithSize(15);
}
pf::Font qv_quarvelMenuScreenTitleFont() {
    return qv_quarvelMenuLightItalicFontWithSize(20);
}
pf::Font qv_quarvelMenuScreenTextFont() {
    return qv_quarvelMenuLightFontWithSize(16);
}
pf::Font qv_quarvelMenuFeedbackFont() {
    return qv_quarvelMenuBoldFontWithSize(14);
}
