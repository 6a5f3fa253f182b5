#include "platform/graphics/TextShaping.h"

#include <harfbuzz/hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace pf::text_shaping {

namespace {

UChar32 characterAt(const std::string& text, std::size_t index) {
    UChar32 c = -1;
    int32_t i = static_cast<int32_t>(index);
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c;
}

bool isLineSeparator(UChar32 c) {
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Characters that can make a paragraph anything but plain left-to-right: right-to-left letters
// and the explicit direction marks and controls. Text without them skips the bidi analysis.
// Asked in the order of the code points, so that the letters of most scripts take a compare or two.
bool mayNeedBidi(UChar32 c) {
    if (c < 0x0590) return false;
    if (c <= 0x08FF) return true;  // U+061C, the Arabic letter mark, among them
    if (c < 0x200F) return false;
    if (c <= 0x2069) return c == 0x200F || (c >= 0x202A && c <= 0x202E) || c >= 0x2066;
    if (c < 0xFB1D) return false;
    return c <= 0xFDFF || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

// The embedding level of every character of a paragraph, and the paragraph's own level.
std::uint8_t resolveLevels(const std::vector<Character>& characters, std::vector<std::uint8_t>& levels) {
    levels.assign(characters.size(), 0);
    if (std::none_of(characters.begin(), characters.end(), [](const Character& ch) { return mayNeedBidi(ch.c); }))
        return 0;
    std::vector<UChar> utf16;
    std::vector<std::size_t> characterOfUnit;
    utf16.reserve(characters.size() + 8);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        UChar units[2];
        int32_t n = 0;
        UBool error = false;
        U16_APPEND(units, n, 2, characters[i].c, error);
        if (error) {
            units[0] = 0xFFFD;
            n = 1;
        }
        for (int32_t k = 0; k < n; ++k) {
            utf16.push_back(units[k]);
            characterOfUnit.push_back(i);
        }
    }
    struct Closer {
        void operator()(UBiDi* b) const { ubidi_close(b); }
    };
    thread_local std::unique_ptr<UBiDi, Closer> bidi;
    UErrorCode status = U_ZERO_ERROR;
    if (!bidi) bidi.reset(ubidi_open());
    if (!bidi) throw std::runtime_error("ICU's bidirectional algorithm is unavailable");
    ubidi_setPara(bidi.get(), utf16.data(), static_cast<int32_t>(utf16.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU cannot resolve the text's directions: ") + u_errorName(status));
    const UBiDiLevel* unitLevels = ubidi_getLevels(bidi.get(), &status);
    if (U_FAILURE(status) || !unitLevels)
        throw std::runtime_error(std::string("ICU cannot resolve the text's directions: ") + u_errorName(status));
    for (std::size_t u = 0; u < utf16.size(); ++u) levels[characterOfUnit[u]] = unitLevels[u];
    const std::uint8_t paragraph = ubidi_getParaLevel(bidi.get());
    // The analysis must not keep pointing into this call's text.
    static const UChar nothing[1] = {0};
    ubidi_setPara(bidi.get(), nothing, 0, UBIDI_DEFAULT_LTR, nullptr, &status);
    return paragraph;
}

bool sharedScript(UScriptCode s) {
    return s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_INVALID_CODE;
}

// The script of characters of blocks that are all of one script (ASCII, the CJK ideographs, the
// Hangul syllables), without a look-up; USCRIPT_INVALID_CODE for the others.
UScriptCode knownScript(UChar32 c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? USCRIPT_LATIN : USCRIPT_COMMON;
    if (c >= 0x4E00 && c <= 0x9FFF) return USCRIPT_HAN;
    if (c >= 0xAC00 && c <= 0xD7A3) return USCRIPT_HANGUL;
    return USCRIPT_INVALID_CODE;
}

// ICU's script and general category of a character, kept per thread for the characters seen
// last: a text asks the same few hundred characters again and again, each look-up of ICU a call.
struct CharacterFacts {
    UChar32 c = -1;
    UScriptCode script = USCRIPT_COMMON;
    int8_t type = 0;
};

const CharacterFacts& factsOf(UChar32 c) {
    thread_local CharacterFacts cache[512];
    CharacterFacts& slot = cache[static_cast<std::uint32_t>(c) % 512];
    if (slot.c != c) {
        UErrorCode status = U_ZERO_ERROR;
        UScriptCode s = uscript_getScript(c, &status);
        slot = {c, U_FAILURE(status) ? USCRIPT_COMMON : s, u_charType(c)};
    }
    return slot;
}

// Each character's script, with characters that many scripts share (spaces, digits,
// punctuation, marks) taking the script of the text they stand in: the one before them, or at
// the start the first one after.
void resolveScripts(const std::vector<Character>& characters, std::vector<UScriptCode>& scripts,
                    std::vector<std::uint8_t>& ownScriptShared) {
    scripts.assign(characters.size(), USCRIPT_COMMON);
    ownScriptShared.assign(characters.size(), 0);
    UScriptCode current = USCRIPT_COMMON;
    std::size_t pending = 0;  // leading shared characters not yet given a script
    for (std::size_t i = 0; i < characters.size(); ++i) {
        UScriptCode s = knownScript(characters[i].c);
        if (s == USCRIPT_INVALID_CODE) s = factsOf(characters[i].c).script;
        if (sharedScript(s)) {
            scripts[i] = current;
            ownScriptShared[i] = 1;
            continue;
        }
        if (sharedScript(current))
            for (std::size_t k = pending; k < i; ++k) scripts[k] = s;
        current = s;
        scripts[i] = s;
        pending = i + 1;
    }
}

// Unicode's default-ignorable code points (joiners, direction marks, variation selectors, tags
// and the like), by their ranges: asked for every character, they are cheaper than a property
// look-up.
bool isDefaultIgnorable(UChar32 c) {
    if (c < 0xAD) return false;
    return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

bool staysWithPreviousFace(UChar32 c) {
    if (isDefaultIgnorable(c)) return true;
    const int8_t type = c < 0x300 ? u_charType(c) : factsOf(c).type;
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool isEmojiModifier(UChar32 c) {
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

// Whether a character may be an emoji by default: none lies outside these ranges.
bool mayBeEmojiPresentation(UChar32 c) {
    return ((c >= 0x231A && c < 0x2C00) || c >= 0x1F000) && u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION);
}

constexpr UChar32 kZeroWidthJoiner = 0x200D, kTextSelector = 0xFE0E, kEmojiSelector = 0xFE0F, kKeycap = 0x20E3;

bool isRegionalIndicator(UChar32 c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Whether a character belongs to the cluster of the one before it: a mark, joiner, selector or
// skin tone; the pictograph after a zero-width joiner; the second letter of a flag; a Korean
// vowel or final consonant after the jamo it follows. `openFlag` says whether the cluster so far
// is a lone regional indicator.
bool extendsCluster(UChar32 c, UChar32 previous, bool openFlag) {
    if (c < 0x300) return false;  // Latin letters, digits and punctuation always start one
    if (knownScript(c) != USCRIPT_INVALID_CODE) return previous == kZeroWidthJoiner;  // ideographs, syllables
    if (previous == kZeroWidthJoiner) return true;
    if (isRegionalIndicator(c)) return openFlag;
    if (c >= 0x1160 && c <= 0x11FF) return previous >= 0x1100 && previous <= 0x11FF;
    return staysWithPreviousFace(c) || isEmojiModifier(c);
}

bool isKeycapBase(UChar32 c) {
    return (c >= '0' && c <= '9') || c == '#' || c == '*';
}

// Whether a cluster is shown as an emoji picture: a character that is an emoji by default, or
// one asked to be by the emoji selector (a keycap among them), a flag, a skin tone or a joined sequence of
// pictographs; the text selector asks for the plain symbol.
bool isEmojiCluster(const std::u32string& cluster) {
    const UChar32 first = static_cast<UChar32>(cluster.front());
    bool emojiSelector = false, keycap = false, modifierOrJoiner = false;
    for (std::size_t i = 1; i < cluster.size(); ++i) {
        const UChar32 c = static_cast<UChar32>(cluster[i]);
        if (c == kTextSelector) return false;
        emojiSelector = emojiSelector || c == kEmojiSelector;
        keycap = keycap || c == kKeycap;
        modifierOrJoiner = modifierOrJoiner || c == kZeroWidthJoiner || isEmojiModifier(c);
    }
    if (keycap) return emojiSelector && isKeycapBase(first);
    if (first < 0xA9) return false;
    if (emojiSelector) return u_hasBinaryProperty(first, UCHAR_EMOJI);
    if (isRegionalIndicator(first) || mayBeEmojiPresentation(first)) return true;
    return modifierOrJoiner && u_hasBinaryProperty(first, UCHAR_EXTENDED_PICTOGRAPHIC);
}

// The font of every character (an index into `fonts`), chosen per cluster (a base character with
// the marks, joiners and selectors that go with it), so that a cluster is drawn by one face that
// has all of it: the run's own face where it does, else one that does. Emoji are set in the one
// colour emoji face (the one outline emoji face when only outlines will do). Characters of shared
// script (spaces, punctuation) and clusters that the face of the cluster before has too stay in
// that fallback face, so that a word set in a fallback face is shaped in one piece.
void chooseFonts(const AttributedString& text, const std::vector<Character>& characters,
                 const std::vector<std::size_t>& runOf, const std::vector<std::uint8_t>& sharedScripts,
                 bool colorGlyphs, std::vector<Font>& fonts, std::vector<std::size_t>& chosen) {
    chosen.clear();
    chosen.reserve(characters.size());
    auto indexOf = [&](const Font& font) {
        for (std::size_t k = 0; k < fonts.size(); ++k)
            if (fonts[k].faceIdentity() == font.faceIdentity() && fonts[k] == font) return k;
        fonts.push_back(font);
        return fonts.size() - 1;
    };
    std::size_t ownIndex = 0, ownRun = static_cast<std::size_t>(-1);
    std::u32string cluster;
    for (std::size_t i = 0; i < characters.size();) {
        if (runOf[i] != ownRun) {
            ownRun = runOf[i];
            ownIndex = indexOf(text.runs()[ownRun].attributes.font);
        }
        // The cluster [i, end) within the attribute run.
        std::size_t end = i + 1;
        bool openFlag = isRegionalIndicator(characters[i].c);
        while (end < characters.size() && runOf[end] == runOf[i] &&
               extendsCluster(characters[end].c, characters[end - 1].c, openFlag)) {
            openFlag = false;
            ++end;
        }
        const UChar32 c = characters[i].c;
        const bool sameRunAsPrevious = i > 0 && runOf[i] == runOf[i - 1];
        const std::size_t previous = sameRunAsPrevious ? chosen.back() : ownIndex;
        // Emoji are no word: what follows them goes by the run's own face first.
        const bool previousIsFallback = sameRunAsPrevious && previous != ownIndex && !fonts[previous].hasColorGlyphs();
        std::size_t choice = ownIndex;
        bool split = false;  // no face draws the cluster whole
        if (end == i + 1 && !isRegionalIndicator(c) && !mayBeEmojiPresentation(c)) {
            // Alone and not an emoji: the common case, decided by a look-up or two.
            const char32_t character = static_cast<char32_t>(c);
            if (previousIsFallback && sharedScripts[i] && fonts[previous].hasGlyphForCharacter(character))
                choice = previous;
            else if (isLineSeparator(c) || u_isISOControl(c) || fonts[ownIndex].hasGlyphForCharacter(character))
                choice = ownIndex;
            else if (previousIsFallback && fonts[previous].hasGlyphForCharacter(character))
                choice = previous;
            else if (std::optional<Font> fallback = fonts[ownIndex].fallbackForCharacter(character))
                choice = indexOf(*fallback);
        } else {
            cluster.clear();
            for (std::size_t k = i; k < end; ++k) cluster.push_back(static_cast<char32_t>(characters[k].c));
            std::optional<Font> emoji;
            if (isEmojiCluster(cluster) && (emoji = Font::emojiFont(fonts[ownIndex].pointSize(), colorGlyphs)) &&
                emoji->hasGlyphsForCluster(cluster)) {
                choice = indexOf(*emoji);
            } else if (isLineSeparator(c) || u_isISOControl(c)) {
                choice = ownIndex;
            } else if (previousIsFallback && sharedScripts[i] && fonts[previous].hasGlyphsForCluster(cluster)) {
                choice = previous;
            } else if (fonts[ownIndex].hasGlyphsForCluster(cluster)) {
                choice = ownIndex;
            } else if (previousIsFallback && fonts[previous].hasGlyphsForCluster(cluster)) {
                choice = previous;
            } else if (std::optional<Font> whole = end == i + 1
                                                       ? fonts[ownIndex].fallbackForCharacter(static_cast<char32_t>(c))
                                                       : fonts[ownIndex].fallbackForCluster(cluster)) {
                choice = indexOf(*whole);
            } else {
                // No face has all of it: the base in a face that has it, and each mark the base's
                // face lacks in a face that has that mark (a virama after a Latin letter).
                split = true;
                if (fonts[ownIndex].hasGlyphForCharacter(static_cast<char32_t>(c)))
                    choice = ownIndex;
                else if (std::optional<Font> base = fonts[ownIndex].fallbackForCharacter(static_cast<char32_t>(c)))
                    choice = indexOf(*base);
            }
        }
        if (end == i + 1) {
            chosen.push_back(choice);
        } else if (!split) {
            chosen.insert(chosen.end(), end - i, choice);
        } else {
            chosen.push_back(choice);
            for (std::size_t k = i + 1; k < end; ++k) {
                const auto mark = static_cast<char32_t>(characters[k].c);
                std::size_t face = chosen.back();
                // Joiners and selectors go with what they join; a mark with the face before it
                // when that face has it, else with one that does.
                if (!isDefaultIgnorable(characters[k].c) && !fonts[face].hasGlyphForCharacter(mark)) {
                    if (fonts[choice].hasGlyphForCharacter(mark))
                        face = choice;
                    else if (std::optional<Font> markFace = fonts[ownIndex].fallbackForCharacter(mark))
                        face = indexOf(*markFace);
                }
                chosen.push_back(face);
            }
        }
        i = end;
    }
}

// Whether characters of two scripts may be shaped in one call: the same script, or the scripts
// that Japanese writes together (Han, Hiragana, Katakana), which HarfBuzz shapes alike, so that a
// sentence of kana and kanji in one face is one call rather than one per word.
bool shapedAlike(UScriptCode a, UScriptCode b) {
    if (a == b) return true;
    auto japanese = [](UScriptCode s) {
        return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_KATAKANA_OR_HIRAGANA;
    };
    return japanese(a) && japanese(b);
}

hb_script_t harfBuzzScript(UScriptCode script) {
    if (sharedScript(script)) return HB_SCRIPT_INVALID;
    const char* tag = uscript_getShortName(script);
    return tag ? hb_script_from_string(tag, -1) : HB_SCRIPT_INVALID;
}

// Unicode's White_Space characters.
bool isWhiteSpace(UChar32 c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

// The paragraph's text without the separator that ends it.
std::size_t contentEnd(const std::string& text, std::size_t start, std::size_t end) {
    while (end > start) {
        std::size_t i = end - 1;
        while (i > start && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
        if (!isLineSeparator(characterAt(text, i))) break;
        end = i;
    }
    return end;
}

void Scratch::BufferDeleter::operator()(hb_buffer_t* buffer) const {
    hb_buffer_destroy(buffer);
}

ScratchLease::ScratchLease() {
    thread_local Scratch shared;
    if (!shared.inUse) {
        scratch_ = &shared;
    } else {
        own_ = std::make_unique<Scratch>();
        scratch_ = own_.get();
    }
    scratch_->inUse = true;
}

ScratchLease::~ScratchLease() { scratch_->inUse = false; }

// The paragraph [start, end) in items, in the order of its characters.
std::vector<Item> itemize(const AttributedString& text, std::size_t start, std::size_t end, std::uint8_t& paragraphLevel,
                          bool colorGlyphs, Scratch& scratch) {
    const std::string& s = text.string();
    std::vector<Character>& characters = scratch.characters;
    characters.clear();
    characters.reserve(end - start);
    for (std::size_t i = start; i < end;) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte < 0x80) {
            characters.push_back({i, byte});
            ++i;
            continue;
        }
        int32_t next = static_cast<int32_t>(i);
        UChar32 c = -1;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), next, static_cast<int32_t>(end), c);
        characters.push_back({i, c < 0 ? 0xFFFD : c});
        i = static_cast<std::size_t>(next);
    }
    std::vector<std::size_t>& runOf = scratch.runOf;
    runOf.resize(characters.size());
    const auto& runs = text.runs();
    for (std::size_t i = 0, r = 0; i < characters.size(); ++i) {
        while (r + 1 < runs.size() && characters[i].offset >= runs[r].start + runs[r].length) ++r;
        runOf[i] = r;
    }
    std::vector<std::uint8_t>& levels = scratch.levels;
    paragraphLevel = resolveLevels(characters, levels);
    std::vector<UScriptCode>& scripts = scratch.scripts;
    resolveScripts(characters, scripts, scratch.sharedScripts);
    std::vector<Font> fonts;
    std::vector<std::size_t>& fontOf = scratch.fontOf;
    chooseFonts(text, characters, runOf, scratch.sharedScripts, colorGlyphs, fonts, fontOf);

    std::vector<Item> items;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const bool continues = !items.empty() && items.back().run == runOf[i] && items.back().level == levels[i] &&
                               shapedAlike(items.back().script, scripts[i]) &&
                               items.back().font.faceIdentity() == fonts[fontOf[i]].faceIdentity();
        if (continues) continue;
        if (!items.empty()) items.back().end = characters[i].offset;
        items.push_back({characters[i].offset, end, runOf[i], fonts[fontOf[i]], levels[i], scripts[i]});
    }
    return items;
}

namespace {

// Whether [start, end) holds digits alone, European or Arabic-Indic: inside right-to-left text
// they take the level above it, and their glyphs are the same shaped in either direction.
bool isDigitsOnly(const std::string& s, std::size_t start, std::size_t end) {
    for (std::size_t i = start; i < end;) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte >= '0' && byte <= '9') {
            ++i;
            continue;
        }
        if (byte < 0x80) return false;
        int32_t next = static_cast<int32_t>(i);
        UChar32 c = -1;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), next, static_cast<int32_t>(end), c);
        if (!((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))) return false;
        i = static_cast<std::size_t>(next);
    }
    return start < end;
}

// The last item shaped in one call with items[first]: the items after it in the same attribute
// run, face and script (or scripts shaped alike) that are right to left at its level, or digits
// one level above it. A right-to-left sentence with numbers is one call, as a run of one
// direction is; the digits' glyphs keep their own item (and so their own order on the line).
std::size_t lastShapedWith(const std::string& s, const std::vector<Item>& items, std::size_t first) {
    const Item& head = items[first];
    std::size_t last = first;
    if (head.level % 2 == 0) return last;
    for (std::size_t j = first + 1; j < items.size(); ++j) {
        const Item& next = items[j];
        if (next.run != head.run || !shapedAlike(head.script, next.script) ||
            next.font.faceIdentity() != head.font.faceIdentity())
            break;
        if (next.level != head.level && !(next.level == head.level + 1 && isDigitsOnly(s, next.start, next.end))) break;
        last = j;
    }
    return last;
}

}  // namespace

// Shapes the items, each in its direction and script, into glyphs in the order of the
// characters (a right-to-left item's glyphs are turned round), so that lines break on logical
// order; they are put in visual order when the lines are built.
void shapeItems(const AttributedString& text, const std::vector<Item>& items, Scratch& scratch, std::vector<Shaped>& out) {
    if (!scratch.buffer) scratch.buffer.reset(hb_buffer_create());
    hb_buffer_t* buffer = scratch.buffer.get();
    static const hb_feature_t noLigatures[2] = {{HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
                                                {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    for (std::size_t first = 0; first < items.size();) {
        const std::size_t last = lastShapedWith(text.string(), items, first);
        const Item& item = items[first];
        const std::size_t end = items[last].end;
        const TextAttributes& a = text.runs()[item.run].attributes;
        hb_buffer_clear_contents(buffer);
        // The whole string goes in as context so that shaping at the item's edges is right.
        hb_buffer_add_utf8(buffer, text.string().data(), static_cast<int>(text.length()), static_cast<unsigned>(item.start),
                           static_cast<int>(end - item.start));
        hb_buffer_set_direction(buffer, item.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (const hb_script_t script = harfBuzzScript(item.script); script != HB_SCRIPT_INVALID)
            hb_buffer_set_script(buffer, script);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(item.font.harfBuzzFont(), buffer, a.ligatures ? nullptr : noLigatures, a.ligatures ? 0 : 2);

        unsigned n = 0;
        if (out.capacity() < out.size() + hb_buffer_get_length(buffer))
            out.reserve(std::max(out.size() + hb_buffer_get_length(buffer), 2 * out.capacity()));
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        const double scale = item.font.pointSize() / item.font.unitsPerEm();
        const bool reversed = item.level % 2 != 0;
        std::size_t k = first;  // the item of the glyph's character
        for (unsigned j = 0; j < n; ++j) {
            const unsigned i = reversed ? n - 1 - j : j;
            const unsigned after = reversed ? i - 1 : i + 1;  // the next glyph in character order
            const bool lastOfCharacter = j + 1 == n || info[after].cluster != info[i].cluster;
            while (k < last && info[i].cluster >= items[k].end) ++k;
            const auto byte = static_cast<unsigned char>(text.string()[info[i].cluster]);
            // White space beyond ASCII starts with C2, E1, E2 or E3 in UTF-8.
            const bool space = byte < 0x80 ? byte == ' ' || (byte >= 0x09 && byte <= 0x0D)
                                           : (byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3)) &&
                                                 isWhiteSpace(characterAt(text.string(), info[i].cluster));
            out.push_back({info[i].codepoint, info[i].cluster,
                           pos[i].x_advance * scale + (lastOfCharacter ? a.kerning : 0), pos[i].x_offset * scale,
                           -pos[i].y_offset * scale, k, space});
        }
        first = last + 1;
    }
    hb_buffer_clear_contents(buffer);
}

}  // namespace pf::text_shaping
