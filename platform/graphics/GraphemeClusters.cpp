/*
 * Finds the cluster boundary before or after a byte position by lending the caller's text to a
 * break iterator kept for the thread. The two functions answer the ends of the text themselves and
 * build a short-lived ClusterIterator for the rest.
 */
#include "platform/graphics/GraphemeClusters.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace pf {

namespace {

// ICU's character break iterator over the text; an iterator is costly to make, so each thread
// keeps one. The text is read in place and let go of before the iterator is handed back.
class ClusterIterator {
public:
    // One object at a time per thread: a second would put its text into the iterator that the
    // first is still using.
    explicit ClusterIterator(const std::string& text) {
        struct Closer {
            void operator()(UBreakIterator* b) const { ubrk_close(b); }
        };
        thread_local std::unique_ptr<UBreakIterator, Closer> shared;
        UErrorCode status = U_ZERO_ERROR;
        if (!shared) {
            shared.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
            if (U_FAILURE(status)) {
                shared.reset();
                throw std::runtime_error(std::string("ICU character breaking is unavailable: ") + u_errorName(status));
            }
        }
        iterator_ = shared.get();
        // ICU indexes a UTF-8 UText in bytes, so its boundaries need no conversion.
        text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        ubrk_setUText(iterator_, text_, &status);
        if (U_FAILURE(status)) {
            // A constructor that throws gets no destructor call, so the text is let go of here.
            release();
            throw std::runtime_error(std::string("ICU cannot break the text into characters: ") + u_errorName(status));
        }
    }
    ~ClusterIterator() { release(); }
    ClusterIterator(const ClusterIterator&) = delete;
    ClusterIterator& operator=(const ClusterIterator&) = delete;
    UBreakIterator* get() const { return iterator_; }

private:
    void release() {
        UErrorCode status = U_ZERO_ERROR;
        // The iterator outlives this object, so it is moved off the caller's string before the
        // text is closed.
        ubrk_setText(iterator_, nullptr, 0, &status);
        if (text_) utext_close(text_);
        text_ = nullptr;
    }
    UBreakIterator* iterator_ = nullptr;
    UText* text_ = nullptr;
};

}  // namespace

std::size_t graphemeClusterBefore(const std::string& text, std::size_t position) {
    position = std::min(position, text.size());
    if (position == 0) return 0;
    const ClusterIterator clusters(text);
    // The last boundary strictly before the position. In an "e" with a two-byte accent followed by
    // "a", position 4 gives 3, and positions 3 and 1 give 0.
    const int32_t before = ubrk_preceding(clusters.get(), static_cast<int32_t>(position));
    return before == UBRK_DONE ? 0 : static_cast<std::size_t>(before);
}

std::size_t graphemeClusterAfter(const std::string& text, std::size_t position) {
    if (position >= text.size()) return text.size();
    const ClusterIterator clusters(text);
    const int32_t after = ubrk_following(clusters.get(), static_cast<int32_t>(position));
    // UBRK_DONE is negative and would become a huge index if it were cast.
    return after == UBRK_DONE ? text.size() : static_cast<std::size_t>(after);
}

}  // namespace pf
