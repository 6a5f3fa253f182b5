#include "platform/graphics/LineBreaks.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <memory>
#include <stdexcept>

namespace pf {

namespace {

// The CJK Unified Ideographs U+4E00–U+9FFF, all of line-break class ID, in UTF-8: E4 B8 80 to
// E9 BF BF. The length of the ideograph at `i` (3), or 0.
std::size_t ideographAt(const std::string& text, std::size_t i) {
    if (i + 2 >= text.size()) return 0;
    const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]),
               c = static_cast<unsigned char>(text[i + 2]);
    if (a < 0xE4 || a > 0xE9 || (b & 0xC0) != 0x80 || (c & 0xC0) != 0x80) return 0;
    if (a == 0xE4 && b < 0xB8) return 0;
    return 3;
}

// Whether a line must end at the boundary at byte `at`: after a mandatory break, a carriage
// return, a line feed or a next line (line-break classes BK, CR, LF, NL). ICU's rule status does
// not tell: the boundaries it finds with a dictionary (Thai, Lao, Khmer, Burmese words) take the
// status of the rule boundary that ends the dictionary's range, a hard one before a line break.
bool mandatoryBefore(const std::string& text, std::size_t at) {
    if (at == 0) return false;
    // The characters of these classes end in one of these bytes in UTF-8: the ASCII controls
    // 0A to 0D, 85 (U+0085), A8 and A9 (U+2028, U+2029).
    const auto last = static_cast<unsigned char>(text[at - 1]);
    if (!((last >= 0x0A && last <= 0x0D) || last == 0x85 || last == 0xA8 || last == 0xA9)) return false;
    int32_t i = static_cast<int32_t>(at);
    UChar32 c = -1;
    U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), 0, i, c);
    if (c < 0) return false;
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
        case U_LB_MANDATORY_BREAK:
        case U_LB_CARRIAGE_RETURN:
        case U_LB_LINE_FEED:
        case U_LB_NEXT_LINE: return true;
        default: return false;
    }
}

// A stretch of the shortened text copied from the whole one: its start in each.
struct Piece {
    std::size_t shortened, original;
};

// A run of ideographs whose inside was left out: the original byte range of its inside (after its
// first ideograph, up to its last).
struct Inside {
    std::size_t from, to;
};

}  // namespace

LineBreaks findLineBreaks(const std::string& text) {
    // The text with the insides of long ideograph runs left out, and where its pieces came from.
    std::string shortened;
    std::vector<Piece> pieces{{0, 0}};
    std::vector<Inside> insides;
    std::size_t copied = 0;  // the original text is in `shortened` up to here
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0xE4) {
            ++i;
            continue;
        }
        std::size_t end = i, count = 0;
        while (const std::size_t n = ideographAt(text, end)) {
            end += n;
            ++count;
        }
        if (count < 3) {
            i = count ? end : i + 1;
            continue;
        }
        if (shortened.empty()) shortened.reserve(text.size());
        // Up to and with the run's first ideograph; then on from its last.
        shortened.append(text, copied, i + 3 - copied);
        insides.push_back({i + 3, end - 3});
        pieces.push_back({shortened.size(), end - 3});
        copied = end - 3;
        i = end;
    }
    const std::string* analysed = &text;
    if (!insides.empty()) {
        shortened.append(text, copied, std::string::npos);
        analysed = &shortened;
    }

    // ICU's line-break rules; an iterator is costly to make, so each thread keeps one.
    struct Closer {
        void operator()(UBreakIterator* b) const { ubrk_close(b); }
    };
    thread_local std::unique_ptr<UBreakIterator, Closer> iterator;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) {
        iterator.reset(ubrk_open(UBRK_LINE, "", nullptr, 0, &status));
        if (U_FAILURE(status)) {
            iterator.reset();
            throw std::runtime_error(std::string("ICU line breaking is unavailable: ") + u_errorName(status));
        }
    }
    UText* ut = utext_openUTF8(nullptr, analysed->data(), static_cast<int64_t>(analysed->size()), &status);
    ubrk_setUText(iterator.get(), ut, &status);
    if (U_FAILURE(status)) {
        utext_close(ut);
        throw std::runtime_error(std::string("ICU cannot break the text: ") + u_errorName(status));
    }
    LineBreaks breaks;
    breaks.soft.reserve(text.size() / 4 + 1);
    std::size_t piece = 0, inside = 0;
    ubrk_first(iterator.get());
    for (int32_t p = ubrk_next(iterator.get()); p != UBRK_DONE; p = ubrk_next(iterator.get())) {
        const auto at = static_cast<std::size_t>(p);
        while (piece + 1 < pieces.size() && pieces[piece + 1].shortened <= at) ++piece;
        const std::size_t original = pieces[piece].original + (at - pieces[piece].shortened);
        // The positions inside the runs before this one, between two ideographs, each a break
        // (a run's last one, where its shortened form joins its first ideograph to its last, is
        // ICU's own).
        for (; inside < insides.size() && insides[inside].from <= original; ++inside)
            for (std::size_t q = insides[inside].from; q <= insides[inside].to; q += 3)
                if (q < original) breaks.soft.push_back(q);
        (mandatoryBefore(*analysed, at) ? breaks.hard : breaks.soft).push_back(original);
    }
    // The iterator must not keep pointing into this text.
    ubrk_setText(iterator.get(), nullptr, 0, &status);
    utext_close(ut);
    return breaks;
}

std::vector<std::size_t> findMandatoryLineBreaks(const std::string& text) {
    std::vector<std::size_t> hard;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const std::uint8_t byte = bytes[i];
        // Only these bytes start a character of the four classes: ASCII controls, C2 (U+0085)
        // and E2 (U+2028, U+2029).
        if (byte >= 0x0E && byte != 0xC2 && byte != 0xE2) {
            ++i;
            continue;
        }
        UChar32 c = -1;
        U8_NEXT(bytes, i, length, c);
        if (c == '\r' && i < length && bytes[i] == '\n') continue;  // CR LF breaks after the LF
        if (c >= 0 && mandatoryBefore(text, static_cast<std::size_t>(i))) hard.push_back(static_cast<std::size_t>(i));
    }
    return hard;
}

}  // namespace pf
