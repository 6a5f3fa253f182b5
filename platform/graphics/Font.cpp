#include "platform/graphics/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <algorithm>
#include <cctype>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <cairo-ft.h>
#include <harfbuzz/hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <map>
#include <memory>
#include <cstdint>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/foundation/LogSink.h"

namespace pf {

namespace {

// The application's font names and the free faces that stand in for them.
struct Substitute {
    std::string_view name, family, style;
};
// Names are compared exactly, case included. A name listed here is not looked up under its own
// name, even if a font of that name is installed.
constexpr Substitute kSubstitutes[] = {
    {"Calibri", "Carlito", "Regular"},
    {"Calibri-Bold", "Carlito", "Bold"},
    {"Calibri-Italic", "Carlito", "Italic"},
    {"Calibri-Light", "Lato", "Light"},
    {"Calibri-LightItalic", "Lato", "Light Italic"},
    {"Neris-Light", "Lato", "Light"},
    {"Impact", "Bebas Neue", "Regular"},
    {"Arial", "Liberation Sans", "Regular"},
};

// The index selects a face within a collection file. The ordering serves both as the key of the
// registry's faces and as the tie-break between equally good matches.
struct FaceFile {
    std::string path;
    int index = 0;
    bool operator<(const FaceFile& o) const { return std::tie(path, index) < std::tie(o.path, o.index); }
};

// The text belongs to the pattern, so it is copied out before the caller destroys that pattern. A
// missing property gives an empty string.
std::string patternString(FcPattern* p, const char* object, int n = 0) {
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, n, &s) == FcResultMatch ? reinterpret_cast<const char*>(s) : std::string();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Installed faces whose `object` property has the value; among several, those whose first style
// is `preferredStyle` first, then by file.
std::optional<FaceFile> listFaces(const char* object, std::string_view value, std::string_view style = {}) {
    FcPattern* pattern = FcPatternCreate();
    // fontconfig copies the value, so the temporary string only has to last for this call.
    FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(std::string(value).c_str()));
    if (!style.empty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(std::string(style).c_str()));
    // Listed patterns carry just the properties named here; without FC_STYLE the comparison with
    // the preferred style below would find nothing.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::optional<FaceFile> best;
    bool bestPreferred = false;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FaceFile file{patternString(font, FC_FILE), 0};
        if (file.path.empty()) continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &file.index);
        const bool preferred = !style.empty() && patternString(font, FC_STYLE) == style;
        // Makes the choice independent of the order in which fontconfig lists faces. Asked for
        // "Light", b.ttf with "Light" as its first style beats a.ttf that has it as its second;
        // between two alike, the lower path and then the lower index wins.
        if (!best || (preferred && !bestPreferred) || (preferred == bestPreferred && file < *best)) {
            best = file;
            bestPreferred = preferred;
        }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return best;
}

// fontconfig's best face of a family (its regular style), if the family is installed.
std::optional<FaceFile> matchFamily(std::string_view family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // Unlike a listing, a match returns the nearest face even when the family is not installed, so
    // the result counts only if one of its family names is the one asked for.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<FaceFile> found;
    if (match) {
        bool familyMatches = false;
        // A face may carry several family names, for instance one per language; the loop ends at
        // the first index that has none.
        for (int n = 0;; ++n) {
            FcChar8* s = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, n, &s) != FcResultMatch) break;
            familyMatches = familyMatches || equalsIgnoringCase(reinterpret_cast<const char*>(s), family);
        }
        const std::string path = patternString(match, FC_FILE);
        if (familyMatches && !path.empty()) {
            found = FaceFile{path, 0};
            FcPatternGetInteger(match, FC_INDEX, 0, &found->index);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

std::optional<FaceFile> locate(std::string_view name) {
    for (const Substitute& s : kSubstitutes)
        if (s.name == name) return listFaces(FC_FAMILY, s.family, s.style);
    if (name.empty()) return std::nullopt;
    if (auto byPostScript = listFaces(FC_POSTSCRIPT_NAME, name)) return byPostScript;
    return matchFamily(name);
}

}  // namespace

// One face file, opened once. FreeType faces are not thread-safe, so outline and metric reads
// of a face go through its lock; HarfBuzz's font is immutable and shared freely.
class FontFace {
public:
    FontFace(FT_Library library, const FaceFile& file, std::mutex& libraryMutex) {
        {
            // Opening a face changes the FT_Library that all faces share, so openings take turns.
            // The reads below need no lock, as no other thread has this face yet.
            std::lock_guard lock(libraryMutex);
            if (FT_New_Face(library, file.path.c_str(), file.index, &face_) != 0)
                throw std::runtime_error("Cannot open the font file " + file.path);
        }
        path = file.path;
        index = file.index;
        family = face_->family_name ? face_->family_name : "";
        style = face_->style_name ? face_->style_name : "";
        if (const char* ps = FT_Get_Postscript_Name(face_)) postScriptName = ps;
        // Every metric is divided by this value, so a face that reports zero gets 1000 instead.
        unitsPerEm = face_->units_per_EM ? face_->units_per_EM : 1000;
        ascender = face_->ascender;
        descender = face_->descender;
        // The height is the distance between baselines and the descender is negative. With a
        // height of 2100, an ascender of 1500 and a descender of -500 the gap is 100; a height
        // smaller than the sum gives 0.
        lineGap = std::max(0, face_->height - (face_->ascender - face_->descender));
        color = FT_HAS_COLOR(face_);

        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.path.c_str());
        if (!blob) throw std::runtime_error("Cannot read the font file " + file.path);
        hb_face_t* hbFace = hb_face_create(blob, file.index);
        // The face holds its own reference to the blob, and the font one to the face, so the
        // references made here are given up at once.
        hb_blob_destroy(blob);
        font_ = hb_font_create(hbFace);
        hb_face_destroy(hbFace);
        if (!FT_IS_SCALABLE(face_)) {
            // Bitmap faces (colour emoji): FreeType gives no metrics in font units; the font's
            // own tables do.
            unitsPerEm = hb_face_get_upem(hb_font_get_face(font_));
            hb_font_set_scale(font_, static_cast<int>(unitsPerEm), static_cast<int>(unitsPerEm));
            hb_font_extents_t extents{};
            hb_font_get_h_extents(font_, &extents);
            ascender = extents.ascender;
            descender = extents.descender;
            lineGap = std::max(0, extents.line_gap);
        }
        // With the scale equal to the units per em, HarfBuzz's positions come out in font units.
        // The extents, the advances and anything shaped with this font rely on that.
        hb_font_set_scale(font_, static_cast<int>(unitsPerEm), static_cast<int>(unitsPerEm));
        // From here on the font cannot be changed, which lets threads read it without taking
        // mutex_.
        hb_font_make_immutable(font_);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    // Faces live as long as the process (the registry never lets them go).

    hb_font_t* hbFont() const { return font_; }

    // Whether the face maps the character to a glyph. The basic plane is answered from a bitmap
    // made once per face: fallback asks this for every character of a text, often of faces that
    // lack it.
    bool hasCharacter(char32_t c) const {
        if (c < 0x10000) {
            // Once the bitmap is made a load of the flag is all a look-up costs.
            if (!basicPlaneReady_.load(std::memory_order_acquire))
                std::call_once(basicPlaneOnce_, [this] {
                    // One bit per character, 1024 words of 64. U+0041 is 65, so it is bit 1 of
                    // word 1.
                    basicPlane_.assign(0x10000 / 64, 0);
                    hb_set_t* set = hb_set_create();
                    hb_face_collect_unicodes(hb_font_get_face(font_), set);
                    // The invalid value starts the iteration, which goes upwards, so the loop can
                    // stop at the first character beyond the basic plane.
                    for (hb_codepoint_t u = HB_SET_VALUE_INVALID; hb_set_next(set, &u) && u < 0x10000;)
                        basicPlane_[u / 64] |= std::uint64_t{1} << (u % 64);
                    hb_set_destroy(set);
                    // Set last, with release order: a thread that reads true through the acquire
                    // load above also sees the finished bitmap.
                    basicPlaneReady_.store(true, std::memory_order_release);
                });
            return (basicPlane_[c / 64] >> (c % 64)) & 1;
        }
        // Characters beyond the basic plane are rarer and have no bitmap; each question goes to
        // the font's own character map.
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(font_, c, &glyph) != 0;
    }

    // The glyph's ink box in font units (HarfBuzz's extents: bearings from the origin, y up, the
    // height negative), false for a glyph without ink. Kept per glyph once asked: a layout asks
    // for every glyph of its lines, and the extents of a PostScript outline cost an
    // interpretation of its program each time.
    bool extents(std::uint32_t glyph, hb_glyph_extents_t& e) const {
        if (!inkReady_.load(std::memory_order_acquire))
            std::call_once(inkOnce_, [this] {
                inkGlyphs_ = hb_face_get_glyph_count(hb_font_get_face(font_));
                ink_ = std::make_unique<std::atomic<std::uint64_t>[]>(inkGlyphs_);
                for (unsigned g = 0; g < inkGlyphs_; ++g) ink_[g].store(kUnknownInk, std::memory_order_relaxed);
                inkReady_.store(true, std::memory_order_release);
            });
        if (glyph < inkGlyphs_) {
            // Relaxed order is enough, as the whole answer sits in this one value. Two threads
            // that miss together both work it out and store the same bits.
            const std::uint64_t known = ink_[glyph].load(std::memory_order_relaxed);
            if (known != kUnknownInk) {
                // The cast through int16_t brings the sign back: a height of -700 is stored as
                // 64836 and reads as -700 again.
                auto field = [&](int k) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(known >> (16 * k))); };
                e = {field(0), field(1), field(2), field(3)};
                return e.width != 0 && e.height != 0;
            }
        }
        const bool has = hb_font_get_glyph_extents(font_, glyph, &e) && e.width != 0 && e.height != 0;
        // A glyph without ink is stored as zeros, so the next call finds a width of 0 and returns
        // false without asking HarfBuzz.
        if (!has) e = {0, 0, 0, 0};
        auto fits = [](hb_position_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
        // Extents too large for 16 bits are returned but not kept, and so are worked out on each
        // call; so are those of glyph numbers beyond the face's count.
        if (glyph < inkGlyphs_ && fits(e.x_bearing) && fits(e.y_bearing) && fits(e.width) && fits(e.height)) {
            auto packed = [](hb_position_t v, int k) { return std::uint64_t{static_cast<std::uint16_t>(v)} << (16 * k); };
            ink_[glyph].store(packed(e.x_bearing, 0) | packed(e.y_bearing, 1) | packed(e.width, 2) | packed(e.height, 3),
                              std::memory_order_relaxed);
        }
        return has;
    }

    // Cairo's face over a FreeType face of its own: Cairo locks it while it renders, which the
    // outline reads here know nothing of.
    cairo_font_face_t* cairoFace(FT_Library library, std::mutex& libraryMutex) const {
        // Held throughout, so that two threads asking at once do not make two Cairo faces. A
        // failed opening stores nothing, and the next call tries again.
        std::lock_guard lock(mutex_);
        if (cairoFace_) return cairoFace_;
        FT_Face face = nullptr;
        {
            std::lock_guard libraryLock(libraryMutex);
            if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
        }
        // Colour faces load their colour glyphs; the others load without hinting, so shapes are
        // not fitted to the pixel grid.
        cairoFace_ = cairo_ft_font_face_create_for_ft_face(face, color ? FT_LOAD_COLOR : FT_LOAD_NO_HINTING);
        static cairo_user_data_key_t key;
        // The FreeType face goes with Cairo's face (never, as faces live as long as the process).
        cairo_font_face_set_user_data(cairoFace_, &key, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
        return cairoFace_;
    }

    // The outline in font units, y up.
    const Path& outline(std::uint32_t glyph) const {
        // Loading a glyph overwrites the one glyph slot of face_, so loading and decomposing must
        // happen under the same lock.
        std::lock_guard lock(mutex_);
        auto it = outlines_.find(glyph);
        if (it != outlines_.end()) return it->second;
        Path path;
        // Without scaling, the points come in font units and one cached outline serves all sizes.
        // A glyph that fails to load or is not an outline leaves the path empty, and that is
        // cached too.
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
            face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            decompose(face_->glyph->outline, path);
        }
        // The reference outlives the lock: an unordered_map does not move its elements when it
        // grows, and no outline is erased or changed once stored.
        return outlines_.emplace(glyph, std::move(path)).first->second;
    }

    std::string path, family, style, postScriptName;
    int index = 0;
    double unitsPerEm, ascender, descender, lineGap;
    bool color = false;

private:
    // FreeType has no callback for the end of a contour. Each move therefore closes the contour
    // before it, and the last one is closed after the walk.
    static void decompose(FT_Outline& outline, Path& path) {
        // Zeroed, so FreeType's shift and delta are 0 and the coordinates arrive unchanged. Each
        // callback returns 0, as any other value would stop the walk.
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* user) {
            auto* p = static_cast<Path*>(user);
            if (!p->isEmpty()) p->closeSubpath();
            p->moveTo({static_cast<double>(to->x), static_cast<double>(to->y)});
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            static_cast<Path*>(user)->lineTo({static_cast<double>(to->x), static_cast<double>(to->y)});
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
            static_cast<Path*>(user)->quadCurveTo({static_cast<double>(c->x), static_cast<double>(c->y)},
                                                  {static_cast<double>(to->x), static_cast<double>(to->y)});
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            static_cast<Path*>(user)->curveTo({static_cast<double>(c1->x), static_cast<double>(c1->y)},
                                              {static_cast<double>(c2->x), static_cast<double>(c2->y)},
                                              {static_cast<double>(to->x), static_cast<double>(to->y)});
            return 0;
        };
        FT_Outline_Decompose(&outline, &funcs, &path);
        if (!path.isEmpty()) path.closeSubpath();
    }

    FT_Face face_ = nullptr;
    hb_font_t* font_ = nullptr;
    // Guards outlines_, cairoFace_ and the glyph slot of face_. The bitmap and the ink table have
    // their own once-flags and do not use it.
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::uint32_t, Path> outlines_;
    mutable cairo_font_face_t* cairoFace_ = nullptr;
    mutable std::once_flag basicPlaneOnce_;
    mutable std::atomic<bool> basicPlaneReady_{false};
    mutable std::vector<std::uint64_t> basicPlane_;
    // Each glyph's extents as four 16-bit fields, or kUnknownInk until asked (no glyph's width
    // is negative, so no extents pack to it).
    static constexpr std::uint64_t kUnknownInk = ~std::uint64_t{0};
    mutable std::once_flag inkOnce_;
    mutable std::atomic<bool> inkReady_{false};
    // Written together with ink_ before inkReady_ is set, so it may be read only after that flag
    // or the call_once.
    mutable unsigned inkGlyphs_ = 0;
    mutable std::unique_ptr<std::atomic<std::uint64_t>[]> ink_;
};

namespace {

// The fontconfig language that best names the writing of a character's script, so that a face
// made for that writing is preferred among the faces that have the character; empty for
// characters shared by many scripts (digits, punctuation, symbols, emoji).
const char* languageOfCharacter(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_FAILURE(status)) return "";
    // Scripts not listed, Latin among them, fall to the empty language, and the candidates are
    // then sorted by family and style without one.
    switch (script) {
        case USCRIPT_ARABIC: return "ar";
        case USCRIPT_HEBREW: return "he";
        // Han characters are shared between languages, and a single character does not tell which;
        // kana and Hangul do, and have their own entries.
        case USCRIPT_HAN: return "zh-cn";
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA: return "ja";
        case USCRIPT_HANGUL: return "ko";
        case USCRIPT_DEVANAGARI: return "hi";
        case USCRIPT_BENGALI: return "bn";
        case USCRIPT_GURMUKHI: return "pa";
        case USCRIPT_GUJARATI: return "gu";
        case USCRIPT_ORIYA: return "or";
        case USCRIPT_TAMIL: return "ta";
        case USCRIPT_TELUGU: return "te";
        case USCRIPT_KANNADA: return "kn";
        case USCRIPT_MALAYALAM: return "ml";
        case USCRIPT_SINHALA: return "si";
        case USCRIPT_THAI: return "th";
        case USCRIPT_LAO: return "lo";
        case USCRIPT_KHMER: return "km";
        case USCRIPT_MYANMAR: return "my";
        case USCRIPT_GREEK: return "el";
        case USCRIPT_CYRILLIC: return "ru";
        case USCRIPT_ARMENIAN: return "hy";
        case USCRIPT_GEORGIAN: return "ka";
        case USCRIPT_ETHIOPIC: return "am";
        case USCRIPT_SYRIAC: return "syr";
        case USCRIPT_THAANA: return "dv";
        case USCRIPT_TIBETAN: return "bo";
        case USCRIPT_MONGOLIAN: return "mn-cn";
        case USCRIPT_CHEROKEE: return "chr";
        default: return "";
    }
}

// A face fontconfig offers in its order of preference, with the characters it has.
struct FallbackCandidate {
    FaceFile file;
    FcCharSet* characters = nullptr;  // a reference of our own
};

// The flag is true only when the default face stands in for a name that was not found. A face from
// the substitutes table counts as found.
struct Resolved {
    std::shared_ptr<const FontFace> face;
    bool fallback;
};

// Every face and name lookup of the process. Never destroyed: fonts held in static objects
// elsewhere may outlive any order of destruction.
class Registry {
public:
    static Registry& shared() {
        static Registry* registry = new Registry;
        return *registry;
    }

    // Returns the stored answer for a name, or locates and stores it. If opening the face throws,
    // nothing is stored for the name and the next request tries again.
    Resolved resolve(std::string_view name) {
        Resolved r;
        {
            std::lock_guard lock(mutex_);
            auto it = names_.find(std::string(name));
            if (it != names_.end()) return it->second;
            if (auto file = locate(name))
                r = {faceFor(*file), false};
            else
                r = {defaultFace(), true};
            // Stored before the lock is released, so a thread that waited finds the entry and
            // returns early, and only the thread that stored it goes on to the warning.
            names_.emplace(std::string(name), r);
        }
        // Once per name, outside the lock: the log sink may well ask for fonts itself.
        if (r.fallback)
            log(LogLevel::Warning, "Font \"" + std::string(name) + "\" is not installed; using " +
                                       std::string(Font::DefaultFamily) + " instead.");
        return r;
    }

    // Takes no lock itself: resolve calls it with mutex_ held, and a std::mutex must not be locked
    // twice by one thread. Throws when fontconfig offers no face at all.
    std::shared_ptr<const FontFace> defaultFace() {
        if (!default_) {
            auto file = matchFamily(Font::DefaultFamily);
            if (!file) {
                // Any face fontconfig offers is better than no text at all.
                FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
                FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
                FcDefaultSubstitute(pattern);
                FcResult result;
                if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
                    file = FaceFile{patternString(match, FC_FILE), 0};
                    FcPatternDestroy(match);
                }
                FcPatternDestroy(pattern);
            }
            if (!file || file->path.empty())
                throw std::runtime_error("No font is installed (fontconfig finds neither " +
                                         std::string(Font::DefaultFamily) + " nor any sans-serif face)");
            default_ = faceFor(*file);
        }
        return default_;
    }

    // A face other than `primary` that has the character, or none.
    std::shared_ptr<const FontFace> fallbackFace(const std::shared_ptr<const FontFace>& primary, char32_t c) {
        // Held for the whole search, as candidates() and faceFor() change the registry's maps and
        // take no lock of their own.
        std::lock_guard lock(mutex_);
        const auto key = std::make_pair(primary.get(), c);
        if (auto it = fallbacks_.find(key); it != fallbacks_.end()) return it->second;
        std::shared_ptr<const FontFace> found;
        for (const FallbackCandidate& candidate : candidates(*primary, languageOfCharacter(c))) {
            // Tested against fontconfig's character set first, so that a face lacking the
            // character is not opened at all.
            if (!FcCharSetHasChar(candidate.characters, static_cast<FcChar32>(c))) continue;
            // Sorting by the primary face's own family may well bring that face back, and offering
            // it again would be no fallback.
            if (candidate.file.path == primary->path && candidate.file.index == primary->index) continue;
            std::shared_ptr<const FontFace> face;
            try {
                face = faceFor(candidate.file);
            } catch (const std::runtime_error&) {
                continue;  // a file fontconfig lists but FreeType cannot open
            }
            hb_codepoint_t glyph = 0;
            // The opened face has the last word: if its own character map disagrees with
            // fontconfig's set, the next candidate is tried.
            if (!hb_font_get_nominal_glyph(face->hbFont(), c, &glyph)) continue;
            found = std::move(face);
            break;
        }
        // A null answer is stored as well, so a character that no candidate has costs the search
        // only once per primary face.
        fallbacks_.emplace(key, found);
        return found;
    }

    // The first candidate for the script of the cluster's first character that has every
    // character of it, or none.
    std::shared_ptr<const FontFace> fallbackFaceForCluster(const std::shared_ptr<const FontFace>& primary,
                                                           std::u32string_view cluster) {
        if (cluster.empty()) return nullptr;
        std::lock_guard lock(mutex_);
        auto key = std::make_pair(primary.get(), std::u32string(cluster));
        if (auto it = clusterFallbacks_.find(key); it != clusterFallbacks_.end()) return it->second;
        std::shared_ptr<const FontFace> found;
        for (const FallbackCandidate& candidate : candidates(*primary, languageOfCharacter(cluster.front()))) {
            if (candidate.file.path == primary->path && candidate.file.index == primary->index) continue;
            bool all = true;
            // Joiners and variation selectors, such as U+200D and U+FE0F, need no glyph of their
            // own. A face that has the visible characters is accepted without them.
            for (char32_t c : cluster)
                if (!isDefaultIgnorable(c) && !FcCharSetHasChar(candidate.characters, static_cast<FcChar32>(c))) {
                    all = false;
                    break;
                }
            if (!all) continue;
            try {
                found = faceFor(candidate.file);
            } catch (const std::runtime_error&) {  // FreeType cannot open every file fontconfig lists
                continue;
            }
            break;
        }
        clusterFallbacks_.emplace(std::move(key), found);
        return found;
    }

    // The colour emoji face, or the outline one, when installed.
    std::shared_ptr<const FontFace> emojiFace(bool color) {
        std::lock_guard lock(mutex_);
        EmojiFace& slot = color ? colorEmoji_ : outlineEmoji_;
        if (!slot.looked) {
            // Set before the search, so that a missing or unreadable emoji font is not looked for
            // again; the slot then stays null.
            slot.looked = true;
            if (auto file = matchFamily(color ? kColorEmojiFamily : kOutlineEmojiFamily)) {
                try {
                    slot.face = faceFor(*file);
                } catch (const std::runtime_error&) {  // FreeType cannot open every file fontconfig lists
                }
            }
        }
        return slot.face;
    }

    // Leaves mutex_ alone: the face's own lock guards its Cairo face, and the library mutex guards
    // the opening.
    cairo_font_face_t* cairoFace(const FontFace& face) { return face.cairoFace(library_, libraryMutex_); }

    static bool isDefaultIgnorable(char32_t c) {
        return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
    }

private:
    static constexpr std::string_view kColorEmojiFamily = "Noto Color Emoji";
    static constexpr std::string_view kOutlineEmojiFamily = "Symbola";
    struct EmojiFace {
        std::shared_ptr<const FontFace> face;
        bool looked = false;
    };

    struct PairHash {
        std::size_t operator()(const std::pair<const FontFace*, char32_t>& k) const {
            return std::hash<const void*>()(k.first) * 31 + k.second;
        }
    };

    // The outline faces fontconfig sorts for the primary face's family and style and a language,
    // best first; made once per face and language.
    const std::vector<FallbackCandidate>& candidates(const FontFace& primary, const std::string& language) {
        // The list sits behind a pointer, where null means not made yet. An empty list is a valid
        // answer and is not made again.
        auto& list = candidates_[{&primary, language}];
        if (list) return *list;
        list = std::make_unique<std::vector<FallbackCandidate>>();
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(primary.family.c_str()));
        if (!primary.style.empty())
            FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(primary.style.c_str()));
        if (!language.empty()) {
            FcLangSet* languages = FcLangSetCreate();
            FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language.c_str()));
            // The pattern takes a copy of the language set, so ours is destroyed right after.
            FcPatternAddLangSet(pattern, FC_LANG, languages);
            FcLangSetDestroy(languages);
        }
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // Untrimmed on purpose of the search: trimming drops faces that add no characters to those
        // before them. A face could then be lost whose characters are spread over several earlier
        // ones, though it alone has a whole cluster, or that only follows a colour face skipped
        // below.
        FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcBool outline = FcFalse, colour = FcFalse;
            FcCharSet* characters = nullptr;
            if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
            // Colour faces draw bitmaps or layered pictures, not one outline per glyph.
            if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) continue;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch || !characters) continue;
            FallbackCandidate candidate{{patternString(font, FC_FILE), 0}, nullptr};
            if (candidate.file.path.empty()) continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &candidate.file.index);
            // Takes a reference, because destroying the font set below releases the one it holds.
            // Ours is kept as long as the registry.
            candidate.characters = FcCharSetCopy(characters);
            list->push_back(std::move(candidate));
        }
        if (set) FcFontSetDestroy(set);
        FcPatternDestroy(pattern);
        return *list;
    }

    Registry() {
        // Loads fontconfig's default configuration, which the null configuration arguments in this
        // code refer to.
        FcInit();
        if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType cannot start");
    }

    std::shared_ptr<const FontFace> faceFor(const FaceFile& file) {
        // If the constructor throws, the slot stays empty and a later request tries to open the
        // file again. Callers hold mutex_.
        auto& slot = faces_[file];
        if (!slot) slot = std::make_shared<const FontFace>(library_, file, libraryMutex_);
        return slot;
    }

    // Guards the maps, default_ and the emoji slots. It is not held while logging, nor while a
    // Font reads its face.
    std::mutex mutex_;
    // Guards opening faces on library_. Nothing else is locked while it is held, which keeps the
    // lock order free of cycles.
    std::mutex libraryMutex_;
    FT_Library library_ = nullptr;
    std::map<FaceFile, std::shared_ptr<const FontFace>> faces_;
    std::unordered_map<std::string, Resolved> names_;
    std::shared_ptr<const FontFace> default_;
    // Candidates per face and language, and the answer per face and character (none included).
    std::map<std::pair<const FontFace*, std::string>, std::unique_ptr<std::vector<FallbackCandidate>>> candidates_;
    // A null face here means searched and not found, while a missing key means not searched yet.
    std::unordered_map<std::pair<const FontFace*, char32_t>, std::shared_ptr<const FontFace>, PairHash> fallbacks_;
    std::map<std::pair<const FontFace*, std::u32string>, std::shared_ptr<const FontFace>> clusterFallbacks_;
    EmojiFace colorEmoji_, outlineEmoji_;
};

}  // namespace

Font::Font() : Font(defaultFont(12)) {}

Font::Font(std::string name, double size, std::shared_ptr<const FontFace> face, bool fallback)
    : name_(std::move(name)), size_(size), face_(std::move(face)), fallback_(fallback) {}

// The Font keeps the name that was asked for, even when another face draws it; familyName and
// postScriptName tell what the face really is.
Font Font::withName(std::string_view name, double pointSize) {
    Resolved r = Registry::shared().resolve(name);
    return Font(std::string(name), pointSize, std::move(r.face), r.fallback);
}

Font Font::defaultFont(double pointSize) {
    return Font(std::string(DefaultFamily), pointSize, Registry::shared().resolve(DefaultFamily).face, false);
}

// Shares the face, so a new size opens no file and keeps using the outlines and extents already
// cached.
Font Font::withSize(double pointSize) const {
    return Font(name_, pointSize, face_, fallback_);
}

const std::string& Font::familyName() const {
    return face_->family;
}
const std::string& Font::styleName() const {
    return face_->style;
}
const std::string& Font::postScriptName() const {
    return face_->postScriptName;
}
const std::string& Font::filePath() const {
    return face_->path;
}
int Font::faceIndex() const {
    return face_->index;
}

// From font units to the font's size: an ascender of 1536 at size 12 with 2048 units per em gives
// 9.
double Font::ascender() const {
    return face_->ascender * size_ / face_->unitsPerEm;
}
// Keeps the sign of the font's own tables, where a descender below the baseline is negative.
double Font::descender() const {
    return face_->descender * size_ / face_->unitsPerEm;
}
double Font::leading() const {
    return face_->lineGap * size_ / face_->unitsPerEm;
}

// Returns 0, the number of the font's missing-glyph shape, when the face does not map the
// character.
std::uint32_t Font::glyphForCharacter(char32_t c) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(face_->hbFont(), c, &glyph) ? glyph : 0;
}

bool Font::hasGlyphForCharacter(char32_t c) const {
    return face_->hasCharacter(c);
}

std::optional<Font> Font::fallbackForCharacter(char32_t c) const {
    auto face = Registry::shared().fallbackFace(face_, c);
    if (!face) return std::nullopt;
    // Some faces have no PostScript name, and the family name then serves. It is taken before the
    // face is moved into the Font.
    std::string name = face->postScriptName.empty() ? face->family : face->postScriptName;
    return Font(std::move(name), size_, std::move(face), false);
}

std::optional<Font> Font::fallbackForCluster(std::u32string_view cluster) const {
    auto face = Registry::shared().fallbackFaceForCluster(face_, cluster);
    if (!face) return std::nullopt;
    std::string name = face->postScriptName.empty() ? face->family : face->postScriptName;
    return Font(std::move(name), size_, std::move(face), false);
}

bool Font::hasGlyphsForCluster(std::u32string_view cluster) const {
    // An empty cluster counts as covered. The character map is asked first, as the Unicode
    // property matters only for characters the face lacks.
    for (char32_t c : cluster)
        if (!face_->hasCharacter(c) && !Registry::isDefaultIgnorable(c)) return false;
    return true;
}

std::optional<Font> Font::emojiFont(double pointSize, bool color) {
    auto face = Registry::shared().emojiFace(color);
    if (!face) return std::nullopt;
    std::string name = face->postScriptName.empty() ? face->family : face->postScriptName;
    return Font(std::move(name), pointSize, std::move(face), false);
}

bool Font::hasColorGlyphs() const {
    return face_->color;
}

Rect Font::inkBoundsForGlyph(std::uint32_t glyph) const {
    hb_glyph_extents_t e{};
    if (!face_->extents(glyph, e)) return Rect::null();
    // With 1000 units per em at size 10 the scale is 0.01: bearings of 50 and 700, a width of 500
    // and a height of -710 give a box at (0.5, -7), 5 wide and 7.1 high, with y down and the
    // baseline at 0.
    const double scale = size_ / face_->unitsPerEm;
    // HarfBuzz: bearing from the origin to the top-left corner, y up, the height negative.
    return Rect::make(e.x_bearing * scale, -e.y_bearing * scale, e.width * scale, -e.height * scale).standardized();
}

// The vertical part of inkBoundsForGlyph, y down from the baseline. For a glyph without ink it
// returns false and leaves top and bottom as they were.
bool Font::verticalInkForGlyph(std::uint32_t glyph, double& top, double& bottom) const {
    hb_glyph_extents_t e{};
    if (!face_->extents(glyph, e)) return false;
    const double scale = size_ / face_->unitsPerEm;
    // y up in HarfBuzz, with the height negative.
    top = -e.y_bearing * scale;
    // The height is negative, so adding it goes down to the lower edge: a bearing of 700 and a
    // height of -710 at a scale of 0.01 give -(700 - 710) * 0.01 = 0.1, just below the baseline.
    bottom = -(e.y_bearing + e.height) * scale;
    if (top > bottom) std::swap(top, bottom);
    return true;
}

// The face keeps the reference it returns, so a caller that holds on to it takes one of its own.
// Null when FreeType cannot open the file a second time.
cairo_font_face_t* Font::cairoFontFace() const {
    return Registry::shared().cairoFace(*face_);
}

// The advance is the font's own, in font units, so it grows in proportion to the size and is not
// rounded to pixels.
double Font::advanceForGlyph(std::uint32_t glyph) const {
    return hb_font_get_glyph_h_advance(face_->hbFont(), glyph) * size_ / face_->unitsPerEm;
}

// Works on a copy of the cached outline. The scale is positive on both axes, so y still points up,
// and a caller drawing with y down has to flip it in `transform`.
Path Font::pathForGlyph(std::uint32_t glyph, const AffineTransform& transform) const {
    const double scale = size_ / face_->unitsPerEm;
    return face_->outline(glyph).transformed(AffineTransform::makeScale(scale, scale).concatenating(transform));
}

// Shared by all sizes of the face and owned by it. Its positions are in font units, so shaped
// advances and offsets must be multiplied by the size over unitsPerEm().
hb_font_t* Font::harfBuzzFont() const {
    return face_->hbFont();
}
double Font::unitsPerEm() const {
    return face_->unitsPerEm;
}

}  // namespace pf
