#pragma once

#include <optional>
#include <string>

#include "platform/graphics/Font.h"

// The fonts of the application's own screens: five base faces as functions of the point size,
// and one function per text role. The custom faces serve only languages they cover; in every
// other language the roles fall back to the system faces at the same sizes. Nothing is cached:
// a font asked for after the language changed follows the new language.
//
// The system faces are DejaVu Sans (regular, bold, oblique); the platform has no font weights,
// so the light system font is the regular system face.

inline constexpr const char* kQVSystemFontName = "DejaVuSans";
inline constexpr const char* kQVBoldSystemFontName = "DejaVuSans-Bold";
inline constexpr const char* kQVItalicSystemFontName = "DejaVuSans-Oblique";

// The user-interface language: the first of the main bundle's preferred localizations.
std::optional<std::string> qv_userInterfaceLanguage();
// Whether the language is one of "de", "en", "es", "fr", "it", "pt", "pt-PT", "ru", "tr" (exactly).
bool qv_languageSupportsCustomFont(const std::optional<std::string>& language);
bool qv_languageSupportsCustomFont();

pf::Font qv_systemFontWithSize(double size);
pf::Font qv_boldSystemFontWithSize(double size);
pf::Font qv_italicSystemFontWithSize(double size);
pf::Font qv_lightSystemFontWithSize(double size);

pf::Font qv_lightFontWithSize(double size);
pf::Font qv_standardFontWithSize(double size);
pf::Font qv_boldFontWithSize(double size);
pf::Font qv_lightItalicFontWithSize(double size);
pf::Font qv_lightMenuFontWithSize(double size);
// The settings menu's light face (its slider captions).
pf::Font qv_quarvelMenuLightFontWithSize(double size);

pf::Font qv_featureNameFont();
pf::Font qv_toolTipFont();
pf::Font qv_toolTipBoldFont();
pf::Font qv_toolTipButtonFont();
pf::Font qv_playbackDescriptionFont();
pf::Font qv_alertMessageFont();
pf::Font qv_alertButtonFont();
pf::Font qv_animatedSessionStepIndexFont();
pf::Font qv_animatedSessionStepCaptionFont();
pf::Font qv_badgeCountFont();

pf::Font qv_keyboardToolbarButtonFont();
pf::Font qv_memeKeyboardToolbarButtonFont();
pf::Font qv_memeTextViewFont();
pf::Font qv_memeTextFont();

// Sized by the main screen's height.
pf::Font qv_categoryBarFont();
pf::Font qv_itemTitleFont();
pf::Font qv_numericValueFont();
pf::Font qv_thumbnailTitleFont();
pf::Font qv_thumbnailValueFont();
pf::Font qv_mainMenuFont();
pf::Font qv_headerTitleFont();
pf::Font qv_helpContentTitleFont();
