#pragma once

#include "MVKit/MVEnum.h"
#include "platform/graphics/Font.h"

// The faces of the settings menu's text, as menu files name them (the "font" of an item, written
// by field name): Standard, Bold, Light and LightItalic. `fontWithSize` gives the face at a size
// in points; the faces follow the application's own (custom typeface where the interface
// language has it, system faces otherwise).
MV_ENUM_BEGIN(QVQuarvelMenuFont, QVQuarvelMenuFontStandard, QVQuarvelMenuFontBold, QVQuarvelMenuFontLight,
              QVQuarvelMenuFontLightItalic)
public:
// A value without a field fails an assertion.
pf::Font fontWithSize(double size) const;
MV_ENUM_END(QVQuarvelMenuFont)

// The four faces, and the fixed fonts of the menu's screens.
pf::Font qv_quarvelMenuStandardFontWithSize(double size);
pf::Font qv_quarvelMenuBoldFontWithSize(double size);
pf::Font qv_quarvelMenuLightItalicFontWithSize(double size);
// (qv_quarvelMenuLightFontWithSize lives with the application fonts, QVFonts.h.)
pf::Font qv_quarvelMenuTitleFont();            // light italic, 20 points: navigation bar titles
pf::Font qv_quarvelMenuTextFont();             // light italic, 17 points
pf::Font qv_quarvelMenuNavigationTitleFont();  // light italic, 15 points
pf::Font qv_quarvelMenuScreenTitleFont();      // light italic, 20 points
pf::Font qv_quarvelMenuScreenTextFont();       // light, 16 points
pf::Font qv_quarvelMenuFeedbackFont();         // bold, 14 points
