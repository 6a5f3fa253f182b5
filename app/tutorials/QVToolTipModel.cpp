/*
 * Turns the keys of a tool tip's configuration into the texts it shows, and splits marked text
 * into plain text and bold ranges. The setters look a key up at once and store the result, so the
 * getters give texts and not keys. Setting the text drops the parsed form, which is made again
 * when the plain text or the ranges are next asked for. The load check judges the stored texts, so
 * it sees what the user would see.
 */
#include "app/tutorials/QVToolTipModel.h"

#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/utilities/QVUTF16.h"
#include "platform/runtime/Injector.h"

namespace {

// Never null: without an injector, or without tables in it, a fresh set of tables stands in, so
// callers chain straight into a table.
std::shared_ptr<QVLocalizationTables> qvToolTipTables() {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? tables : std::make_shared<QVLocalizationTables>();
}

}  // namespace

std::string qv_toolTipLocalizedString(std::string_view key) {
    if (auto localized = qvToolTipTables()->toolTipsTable()->localizedString(key)) return *localized;
    return std::string(key);
}

QVToolTipModel::QVToolTipModel() {
    // This title comes from the default table, not the tool tip table, and lets a model whose
    // dismiss text is never set pass the button check in didLoad.
    const std::string gotIt = "Got it";
    dismissText_ = qvToolTipTables()->defaultTable()->localizedString(gotIt).value_or(gotIt);
}

void QVToolTipModel::setText(const std::optional<std::string>& key) {
    std::optional<std::string> text = key ? std::optional<std::string>(qv_toolTipLocalizedString(*key)) : std::nullopt;
    changeValue("text", [&] {
        text_ = std::move(text);
        // An engaged parsedText_ makes parseIfNeeded return early, so without this reset the old
        // text's plain form and ranges would live on.
        parsedText_.reset();
        boldRanges_.clear();
    });
}

void QVToolTipModel::setDismissText(const std::optional<std::string>& key) {
    std::optional<std::string> text = key ? std::optional<std::string>(qv_toolTipLocalizedString(*key)) : std::nullopt;
    changeValue("dismissText", [&] { dismissText_ = std::move(text); });
}

void QVToolTipModel::setFollowText(const std::optional<std::string>& key) {
    std::optional<std::string> text = key ? std::optional<std::string>(qv_toolTipLocalizedString(*key)) : std::nullopt;
    changeValue("followText", [&] { followText_ = std::move(text); });
}

// For "Tap <b>Go</b> now" the markers are found at 4 and 9; the result is "Tap Go now" with the
// range {4, 2}, and the search goes on from 6.
void QVToolTipModel::parseText(const std::string& marked, std::string& parsed, std::vector<QVTextRange>& ranges) {
    static constexpr std::string_view open = "<b>", close = "</b>";
    parsed = marked;
    ranges.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t start = parsed.find(open, from);
        if (start == std::string::npos) break;
        // Only a closing marker after the opening one closes it; otherwise both stay literal.
        const std::size_t closing = parsed.find(close, start + open.size());
        if (closing == std::string::npos) break;
        // The later marker goes first, so that start still points at the opening one; end then
        // allows for the three bytes removed before it.
        parsed.erase(closing, close.size());
        parsed.erase(start, open.size());
        const std::size_t end = closing - open.size();
        // Searching works in bytes but ranges count UTF-16 units: in "é<b>a</b>" the stretch
        // starts at byte 2 and its location is 1.
        const std::size_t location = qv_utf16Length(std::string_view(parsed).substr(0, start));
        const std::size_t length = qv_utf16Length(std::string_view(parsed).substr(start, end - start));
        ranges.push_back({location, length});
        // Going on after the stretch leaves a second "<b>" inside it literal: "<b>a<b>b</b>" gives
        // "a<b>b", all bold.
        from = end;
    }
}

void QVToolTipModel::parseIfNeeded() const {
    if (parsedText_) return;
    std::string parsed;
    parseText(text_.value_or(""), parsed, boldRanges_);
    parsedText_ = std::move(parsed);
}

const std::string& QVToolTipModel::parsedText() const {
    parseIfNeeded();
    return *parsedText_;
}

const std::vector<QVTextRange>& QVToolTipModel::boldRanges() const {
    parseIfNeeded();
    return boldRanges_;
}

pf::Status QVToolTipModel::didLoad() {
    // A key whose table entry is an empty string is refused too, since the looked-up text is
    // tested.
    if (!text_ || text_->empty())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, std::string("A tool tip needs a text."));
    if (dismissText_.value_or("").empty() && followText_.value_or("").empty())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         std::string("At least one button must have non-empty text."));
    return {};
}

void QVToolTipModel::describe(pf::ClassDescription<QVToolTipModel>& d) {
    d.field(
         "text", [](const QVToolTipModel& m) { return m.text(); },
         [](QVToolTipModel& m, std::optional<std::string> key) { m.setText(key); })
        .field(
            "dismissText", [](const QVToolTipModel& m) { return m.dismissText(); },
            [](QVToolTipModel& m, std::optional<std::string> key) { m.setDismissText(key); })
        .field(
            "followText", [](const QVToolTipModel& m) { return m.followText(); },
            [](QVToolTipModel& m, std::optional<std::string> key) { m.setFollowText(key); });
    d.jsonTransformer("position", MVTransformers::MVEnumTransformerForClass<QVToolTipPosition>());
}
