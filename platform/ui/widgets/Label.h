#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/views/View.h"

namespace pf {

// Text drawn by the toolkit: a plain string in one font, colour and alignment, or an attributed
// string with its own fonts, colours, kerning and paragraph styles. The text is broken into lines
// at the label's width (at line breaks only for a one-line label), shows at most numberOfLines
// lines (0: all) and sits centred vertically in the bounds; what does not fit is cut off.
// Labels take no touches unless told to.
// The platform's values; labels break lines at words and truncate the tail of what does not
// fit by default.
enum class LineBreakMode {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

class Label : public View {
public:
    static std::shared_ptr<Label> make(const Rect& frame = Rect::zero());
    explicit Label(const Rect& frame = Rect::zero());

    // The plain text; setting it replaces any attributed text.
    const std::string& text() const { return text_; }
    void setText(std::string text);
    // The attributed text: the one that was set, or the plain text with the label's attributes.
    AttributedString attributedText() const;
    void setAttributedText(std::optional<AttributedString> text);

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    // With ByTruncatingTail, text that does not fit the bounds (a line too long for a one-line
    // label, lines beyond numberOfLines) ends its last shown line in an ellipsis; the other modes
    // cut it off.
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    // The text as drawn in the bounds now: the text, or its truncated form.
    std::string shownText() const;
    // The width at which a multi-line label's intrinsic size breaks lines (0: none).
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width);

    // The size of the text laid out within the width (its lines limited as shown).
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    // A label of several lines without a preferred line width wraps to the width it is given.
    std::optional<Size> intrinsicContentSizeAtWidth(double width) const override;
    // Where the text's lines lie in bounds coordinates when drawn now.
    Rect textRect() const;
    // The baselines of the first and last shown lines, measured from the centre the text sits
    // around (as drawn, within half a point: drawing rounds the text's top to whole points).
    // A label without text has its baselines at its bottom.
    BaselinePosition baselinePosition(bool last) const override;
    // Tells constraints to the baselines when a new width moved them.
    void layoutSubviews() override;

    void draw(BitmapContext& context, const Rect& rect) override;
    // Where the shown lines' ink reaches past the bounds (marks stacked over the first line or
    // under the last, in a label shorter than its text): the bounds with that ink, so that it is
    // drawn; none where the ink lies within the bounds.
    std::optional<Rect> drawingExtent() const override;

private:
    struct Laid;
    // `truncate`: the text as shown (shownAttributedText) rather than the whole text.
    Laid layOut(double width, bool truncate = false) const;
    // The text, tail-truncated to what shows at the width when the mode asks for it.
    AttributedString shownAttributedText(double width) const;
    void changed();
    // A change that may change the intrinsic size too.
    void sizeChanged();

    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::defaultFont(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::ByTruncatingTail;
    double preferredMaxLayoutWidth_ = 0;
    // The baselines at the last layout or content change, to tell moves from it.
    std::array<BaselinePosition, 2> baselines_{};
    // The drawing extent for the bounds it was found at, until the text or its looks change.
    struct Reach {
        Rect bounds;
        std::optional<Rect> extent;
    };
    mutable std::optional<Reach> reach_;
};

}  // namespace pf
