#pragma once

#include "app/foundation/appearance/QVPalette.h"
#include "platform/graphics/Color.h"

// The settings menu's palette: the colours of its screens, items and cells. Every call makes a
// new colour; nothing is kept between calls. The colours of the menu's switch and slider
// controls live with the application palette (QVPalette.h), which the controls read.
//
// Colours written as hex below read as RRGGBB, or AARRGGBB with the alpha first.

pf::Color qv_quarvelMenuBackgroundGradientTopColor();     // FF242433
pf::Color qv_quarvelMenuBackgroundGradientBottomColor();  // 9F6868E8
pf::Color qv_quarvelMenuTitleColor();                     // inactive colour
pf::Color qv_quarvelMenuItemBackgroundColor();            // background colour at alpha 0.8
pf::Color qv_quarvelMenuSeparatorColor();                 // 4A4A4D
pf::Color qv_quarvelMenuSectionTitleColor();              // active colour
pf::Color qv_quarvelMenuSectionTitleBackgroundColor();    // the Main category's colour
pf::Color qv_quarvelMenuCategoryTextColor();              // active colour
pf::Color qv_quarvelMenuFeedbackBackgroundColor();        // canvas background at alpha 0.65
pf::Color qv_quarvelMenuFeedbackTextColor();              // inactive colour
pf::Color qv_quarvelMenuFeedbackTextHighlightedColor();   // the Main category's colour
pf::Color qv_quarvelMenuSettingsTextColor();              // inactive colour
pf::Color qv_quarvelMenuSettingsValueTextColor();         // inactive colour
pf::Color qv_quarvelMenuSettingsActionTextColor();        // the Main category's colour
pf::Color qv_quarvelMenuDescriptionTextColor();           // 9897A1
pf::Color qv_quarvelMenuDescriptionBackgroundColor();     // B32F2F33
pf::Color qv_quarvelMenuDividerColor();                   // 0B0B0D
pf::Color qv_quarvelMenuLinkedAccountDisconnectedColor();      // 5050B3
pf::Color qv_quarvelMenuLinkedAccountConnectedColor();         // the Main category's colour
pf::Color qv_quarvelMenuLinkedAccountServiceNameColor();       // inactive colour
pf::Color qv_quarvelMenuLinkedAccountUsernameColor();          // active colour
pf::Color qv_quarvelMenuLinkedAccountSignInTextColor();        // the Main category's colour
pf::Color qv_quarvelMenuLinkedAccountSignInBackgroundColor();  // clear
pf::Color qv_quarvelMenuLinkedAccountSignOutTextColor();       // white
pf::Color qv_quarvelMenuLinkedAccountSignOutBackgroundColor(); // 5050B3
