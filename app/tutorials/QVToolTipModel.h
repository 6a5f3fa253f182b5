#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "MVKit/MVEnum.h"
#include "platform/runtime/Model.h"

MV_ENUM(QVToolTipPosition, QVToolTipPositionCenter, QVToolTipPositionTop)

// A stretch of a tip's text, in UTF-16 code units as the platform counts strings.
struct QVTextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const QVTextRange&) const = default;
};

// The content of one tool tip. `text`, `dismissText` and `followText` are keys of the
// "LocalizableToolTips" table, stored as their texts (a key the table lacks shows as written).
// The text may mark bold stretches with "<b>" and "</b>"; `parsedText` is the text without the
// markers and `boldRanges` the stretches, both made on first use. A "<b>" with no "</b>" after it,
// and a "</b>" with no "<b>" before it, are left in the text as they stand.
//
// Reading refuses a tip that has no text, and one whose buttons would both be without a title
// (an empty dismiss text and no follow text): the view needs a button to be dismissed by.
class QVToolTipModel : public pf::Model {
    PF_CLASS(QVToolTipModel, pf::Model)
public:
    QVToolTipModel();

    const std::optional<std::string>& text() const { return text_; }
    void setText(const std::optional<std::string>& key);
    PF_READONLY_PROPERTY(std::optional<std::string>, icon, Icon)
    PF_READONLY_PROPERTY(QVToolTipPosition, position, Position, QVToolTipPositionTop)
    PF_READONLY_PROPERTY(bool, fullWidth, FullWidth, true)
    const std::optional<std::string>& dismissText() const { return dismissText_; }
    void setDismissText(const std::optional<std::string>& key);
    const std::optional<std::string>& followText() const { return followText_; }
    void setFollowText(const std::optional<std::string>& key);

    const std::string& parsedText() const;
    const std::vector<QVTextRange>& boldRanges() const;

    // Splits marked text into plain text and bold ranges (see above).
    static void parseText(const std::string& marked, std::string& parsed, std::vector<QVTextRange>& ranges);

    pf::Status didLoad() override;
    static void describe(pf::ClassDescription<QVToolTipModel>& d);

private:
    void parseIfNeeded() const;

    std::optional<std::string> text_, dismissText_, followText_;
    mutable std::optional<std::string> parsedText_;
    mutable std::vector<QVTextRange> boldRanges_;
};

// The text of a key of the "LocalizableToolTips" table (the key itself when it has none).
std::string qv_toolTipLocalizedString(std::string_view key);
