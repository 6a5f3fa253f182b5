#pragma once

#include <unicode/umachine.h>
#include <unicode/uscript.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"

struct hb_buffer_t;

// The text analysis behind a text layout: where lines may and must break, and each paragraph cut
// into items (one attribute run, one embedding level, one script, one font) and shaped into
// glyphs. Used by TextLayout only.
namespace pf::text_shaping {

// A glyph as shaped, in the order of the characters.
struct Shaped {
    std::uint32_t glyph;
    std::size_t cluster;
    double advance, dx, dy;
    std::size_t item;
    bool space;
};

// A stretch of a paragraph shaped as one: one attribute run, one embedding level, one script,
// one font.
struct Item {
    std::size_t start, end;  // byte range
    std::size_t run;         // attribute run
    Font font;
    std::uint8_t level;
    UScriptCode script;
};

// A character of a paragraph and where it starts.
struct Character {
    std::size_t offset;  // byte index in the string
    UChar32 c;
};

// Working memory of layouts, one per thread and reused: the arrays of a long paragraph would
// otherwise be fresh pages from the system on every layout, given back on every free.
struct Scratch {
    std::vector<Character> characters;
    std::vector<std::size_t> runOf, fontOf;
    std::vector<std::uint8_t> levels;
    std::vector<UScriptCode> scripts;
    std::vector<std::uint8_t> sharedScripts;
    std::vector<Shaped> glyphs;
    std::vector<double> prefix;
    std::vector<std::size_t> softGlyphs;
    // HarfBuzz's buffer, whose arrays grow to the longest item shaped and stay.
    struct BufferDeleter {
        void operator()(hb_buffer_t* buffer) const;
    };
    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer;
    bool inUse = false;
};

// The thread's scratch, or a fresh one where a layout runs within another on the same thread
// (a font look-up that logs, say).
class ScratchLease {
public:
    ScratchLease();
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch& operator*() const { return *scratch_; }

private:
    Scratch* scratch_ = nullptr;
    std::unique_ptr<Scratch> own_;
};

// The paragraph's text without the separator that ends it.
std::size_t contentEnd(const std::string& text, std::size_t start, std::size_t end);
// The paragraph [start, end) in items, in the order of its characters.
std::vector<Item> itemize(const AttributedString& text, std::size_t start, std::size_t end, std::uint8_t& paragraphLevel,
                          bool colorGlyphs, Scratch& scratch);
// Shapes the items, each in its direction and script, into glyphs in the order of the
// characters (a right-to-left item's glyphs are turned round), so that lines break on logical
// order; they are put in visual order when the lines are built.
void shapeItems(const AttributedString& text, const std::vector<Item>& items, Scratch& scratch, std::vector<Shaped>& out);

}  // namespace pf::text_shaping
