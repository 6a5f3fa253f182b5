/*
 * Builds each font by pairing a face name with a point size at the moment of the call. The base
 * functions ask qv_languageSupportsCustomFont() and return either a custom face or a DejaVu one,
 * while the role functions add a fixed size or one looked up by the main screen's height. Control
 * runs from role to size to face, and no state is kept between calls, so a view that holds a font
 * has to ask again after a language or screen change.
 */
#include "app/foundation/appearance/QVFonts.h"

#include <algorithm>
#include <initializer_list>

#include "MVKit/MVLocaleLanguage.h"
#include "app/foundation/appearance/QVScreenMultiplexer.h"

namespace {

pf::Font custom(const char* name, double size) {
    return pf::Font::withName(name, size);
}

// Each pair is a screen height and the point size for it. The pointer from mainScreen() is
// dereferenced unchecked, so a main screen has to exist before a font sized by height is asked
// for.
double fontSizeByHeight(std::initializer_list<std::pair<int, pf::Value>> entries) {
    return qv_floatForHeight(*pf::Screen::mainScreen(), qv_heightTable(entries));
}

}  // namespace

std::optional<std::string> qv_userInterfaceLanguage() {
    return mv_currentAppLanguage();
}

// Whole codes are compared, with no fallback from a region to its language: "pt" and "pt-PT"
// match, "pt-BR" and "en-GB" do not. An absent language counts as not covered, which leads to the
// system faces.
bool qv_languageSupportsCustomFont(const std::optional<std::string>& language) {
    static const char* const codes[] = {"de", "en", "es", "fr", "it", "pt", "pt-PT", "ru", "tr"};
    if (!language) return false;
    return std::any_of(std::begin(codes), std::end(codes), [&](const char* code) { return *language == code; });
}

bool qv_languageSupportsCustomFont() {
    return qv_languageSupportsCustomFont(qv_userInterfaceLanguage());
}

pf::Font qv_systemFontWithSize(double size) {
    return custom(kQVSystemFontName, size);
}
pf::Font qv_boldSystemFontWithSize(double size) {
    return custom(kQVBoldSystemFontName, size);
}
pf::Font qv_italicSystemFontWithSize(double size) {
    return custom(kQVItalicSystemFontName, size);
}
pf::Font qv_lightSystemFontWithSize(double size) {
    return qv_systemFontWithSize(size);
}

pf::Font qv_lightFontWithSize(double size) {
    return qv_languageSupportsCustomFont() ? custom("Calibri-Light", size) : qv_lightSystemFontWithSize(size);
}
pf::Font qv_standardFontWithSize(double size) {
    return qv_languageSupportsCustomFont() ? custom("Calibri", size) : qv_systemFontWithSize(size);
}
pf::Font qv_boldFontWithSize(double size) {
    return qv_languageSupportsCustomFont() ? custom("Calibri-Bold", size) : qv_boldSystemFontWithSize(size);
}
// Outside the covered languages the slant is lost, because the fallback is the light system font,
// which is the upright DejaVuSans.
pf::Font qv_lightItalicFontWithSize(double size) {
    return qv_languageSupportsCustomFont() ? custom("Calibri-LightItalic", size) : qv_lightSystemFontWithSize(size);
}
pf::Font qv_lightMenuFontWithSize(double size) {
    return qv_languageSupportsCustomFont() ? custom("Neris-Light", size) : qv_systemFontWithSize(size);
}

pf::Font qv_quarvelMenuLightFontWithSize(double size) {
    return qv_lightMenuFontWithSize(size);
}

pf::Font qv_featureNameFont() {
    return qv_lightItalicFontWithSize(20);
}
pf::Font qv_toolTipFont() {
    return qv_lightFontWithSize(15);
}
pf::Font qv_toolTipBoldFont() {
    return qv_boldFontWithSize(15);
}
pf::Font qv_toolTipButtonFont() {
    return qv_lightItalicFontWithSize(16);
}
pf::Font qv_playbackDescriptionFont() {
    return qv_standardFontWithSize(15);
}
pf::Font qv_alertMessageFont() {
    return qv_lightFontWithSize(16);
}
pf::Font qv_alertButtonFont() {
    return qv_lightItalicFontWithSize(17);
}
pf::Font qv_animatedSessionStepIndexFont() {
    return qv_lightFontWithSize(42);
}
pf::Font qv_animatedSessionStepCaptionFont() {
    return qv_lightItalicFontWithSize(42);
}
pf::Font qv_badgeCountFont() {
    return qv_standardFontWithSize(12);
}

// Tests the language itself instead of leaving that to qv_lightItalicFontWithSize, whose fallback
// is upright; this way the text stays slanted, in DejaVuSans-Oblique.
pf::Font qv_keyboardToolbarButtonFont() {
    return qv_languageSupportsCustomFont() ? qv_lightItalicFontWithSize(17) : qv_italicSystemFontWithSize(17);
}
pf::Font qv_memeKeyboardToolbarButtonFont() {
    return qv_languageSupportsCustomFont() ? qv_standardFontWithSize(15) : qv_systemFontWithSize(15);
}
// Same face and size as qv_memeTextFont in either kind of language; changing one alone makes the
// two differ.
pf::Font qv_memeTextViewFont() {
    return qv_languageSupportsCustomFont() ? custom("Impact", 30) : qv_systemFontWithSize(30);
}
pf::Font qv_memeTextFont() {
    return qv_languageSupportsCustomFont() ? custom("Impact", 30) : qv_systemFontWithSize(30);
}

pf::Font qv_categoryBarFont() {
    return qv_boldFontWithSize(fontSizeByHeight({{480, 11}, {568, 11}, {667, 12}, {736, 12}}));
}
pf::Font qv_itemTitleFont() {
    return qv_lightFontWithSize(fontSizeByHeight({{480, 12}, {568, 12}, {667, 13}, {736, 14}}));
}
pf::Font qv_numericValueFont() {
    return qv_lightFontWithSize(fontSizeByHeight({{480, 25}, {568, 25}, {667, 30}, {736, 29}}));
}
pf::Font qv_thumbnailTitleFont() {
    return qv_lightFontWithSize(fontSizeByHeight({{480, 12}, {568, 12}, {667, 13}, {736, 14}}));
}
pf::Font qv_thumbnailValueFont() {
    return qv_lightFontWithSize(fontSizeByHeight({{480, 25}, {568, 25}, {667, 30}, {736, 36}}));
}
pf::Font qv_mainMenuFont() {
    return qv_lightMenuFontWithSize(fontSizeByHeight({{736, 12}, {1024, 13}}));
}
pf::Font qv_headerTitleFont() {
    return qv_lightFontWithSize(fontSizeByHeight({{480, 11}, {568, 11}, {667, 11}, {736, 13}}));
}
pf::Font qv_helpContentTitleFont() {
    return qv_lightFontWithSize(fontSizeByHeight({{568, 16}, {667, 17}, {736, 18}, {1024, 18}, {1366, 22}}));
}
