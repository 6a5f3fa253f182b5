/*
 * Three sliders translate between a numeric position and the value a setting stores: itemValue
 * reads the position out as that value, and setItemValue moves the slider to match one. Two of
 * them use the enum's number itself as the position, while the third spreads a list of durations
 * evenly over 0 to 1. Each fixes its range and captions in the constructor and again in didLoad,
 * because the file's entries are applied in between and may have changed them. didLoad then brings
 * the position back into range before it hands over to the slider base.
 */
#include "app/menu/model/QVMenuExportSliderItems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

namespace {

// Works without an injector too, by building a fresh set of tables.
std::string qvSliderDefaultTableString(std::string_view key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return (*tables->defaultTable())[key];
}

// The format with its first "%@" (or "%g") replaced by the text.
std::string qvSliderFill(const std::string& format, const std::string& text) {
    // In a format that holds both, "%@" wins wherever it stands. Both placeholders are two
    // characters long, which is what the + 2 below skips.
    for (const char* placeholder : {"%@", "%g"}) {
        const auto at = format.find(placeholder);
        if (at != std::string::npos) return format.substr(0, at) + text + format.substr(at + 2);
    }
    return format;
}

pf::AttributedString qvPlainCaption(const std::string& text) {
    return pf::AttributedString(text, pf::TextAttributes());
}

// NaN and infinity become 0 here, because callers cast the result to an unsigned integer and that
// cast is undefined for them.
double qvWholeStep(double value) {
    return std::isfinite(value) ? std::round(value) : 0;
}

}  // namespace

// Export quality ---------------------------------------------------------------------------------

QVMenuExportQualitySliderItem::QVMenuExportQualitySliderItem() {
    fixAnswers();
}

const std::vector<std::string>& QVMenuExportQualitySliderItem::levelCaptions() {
    static const std::vector<std::string> captions = [] {
        std::vector<std::string> out;
        // A caption's index is its place in the enumeration, while a position is the level's
        // number. The two agree only while the fields are enumerated in value order from 0 without
        // gaps; a new level has to keep that.
        QVExportQualityLevel::enumerateEnumUsingBlock(
            [&](const QVExportQualityLevel& level) { out.push_back(level.singleWordDescription()); });
        return out;
    }();
    return captions;
}

void QVMenuExportQualitySliderItem::fixAnswers() {
    setDiscrete(true);
    setMinValue(0);
    // The last stop is the field count minus one: four levels give positions 0 to 3.
    setMaxValue(static_cast<double>(QVExportQualityLevel::fields().size() - 1));
    setPrimaryColorRatio(1);
    setHasShortDescription(true);
    setCaptions(levelCaptions());
}

pf::Status QVMenuExportQualitySliderItem::didLoad() {
    fixAnswers();
    // Must follow fixAnswers, or the clamp would use a range taken from the file. With a maximum
    // of 3, a position of 7 in the file becomes 3.
    setValue(std::clamp(value(), minValue(), maxValue()));
    return QVMenuSliderItem::didLoad();
}

// Rounds but does not clamp: 1.4 becomes 1, while a whole number outside the range passes through.
void QVMenuExportQualitySliderItem::setValue(double value) {
    QVMenuSliderItem::setValue(qvWholeStep(value));
}

QVExportQualityLevel QVMenuExportQualitySliderItem::exportQualityLevelValue() const {
    // The lower bound is applied before the cast, since converting a negative double to an
    // unsigned integer is undefined.
    return QVExportQualityLevel(static_cast<std::uint64_t>(std::max(0.0, qvWholeStep(value()))));
}

pf::Value QVMenuExportQualitySliderItem::itemValue() const {
    return pf::Value::fromStruct(exportQualityLevelValue());
}

pf::Status QVMenuExportQualitySliderItem::setItemValue(const pf::Value& value) {
    // A level without a name matches no field and is refused like a foreign kind, so a number that
    // has no stop does not become the position.
    auto level = value.structValue<QVExportQualityLevel>();
    if (!level || !level->name())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                         "The export quality slider takes an export quality level, not " + value.description());
    setValue(static_cast<double>(level->value()));
    return {};
}

pf::AttributedString QVMenuExportQualitySliderItem::selectedCaptionForValue(double x) const {
    // Clamped as well as rounded, so the step lies on an existing level: with a maximum of 3, both
    // 2.6 and 9 describe level 3.
    const double step = std::clamp(qvWholeStep(x), minValue(), maxValue());
    return qvPlainCaption(QVExportQualityLevel(static_cast<std::uint64_t>(step)).shortDescription());
}

// Export size ------------------------------------------------------------------------------------

QVMenuExportMaxSizeSliderItem::QVMenuExportMaxSizeSliderItem() {
    fixAnswers();
}

const std::vector<std::string>& QVMenuExportMaxSizeSliderItem::sizeCaptions() {
    // Filled on first use and then kept, so a later change of the string tables does not reach
    // these captions.
    static const std::vector<std::string> captions = [] {
        std::vector<std::string> out;
        QVExportMaxSize::enumerateEnumUsingBlock(
            [&](const QVExportMaxSize& size) { out.push_back(size.singleWordDescription()); });
        return out;
    }();
    return captions;
}

// Leaves hasShortDescription alone, unlike the quality slider, so a menu file can still set it.
void QVMenuExportMaxSizeSliderItem::fixAnswers() {
    setDiscrete(true);
    setMinValue(0);
    setMaxValue(static_cast<double>(QVExportMaxSize::fields().size() - 1));
    setPrimaryColorRatio(1);
    setCaptions(sizeCaptions());
}

pf::Status QVMenuExportMaxSizeSliderItem::didLoad() {
    // The range is restored first because the clamp on the next line reads it.
    fixAnswers();
    setValue(std::clamp(value(), minValue(), maxValue()));
    return QVMenuSliderItem::didLoad();
}

void QVMenuExportMaxSizeSliderItem::setValue(double value) {
    QVMenuSliderItem::setValue(qvWholeStep(value));
}

QVExportMaxSize QVMenuExportMaxSizeSliderItem::exportMaxSizeValue() const {
    return QVExportMaxSize(static_cast<std::uint64_t>(std::max(0.0, qvWholeStep(value()))));
}

pf::Value QVMenuExportMaxSizeSliderItem::itemValue() const {
    return pf::Value::fromStruct(exportMaxSizeValue());
}

pf::Status QVMenuExportMaxSizeSliderItem::setItemValue(const pf::Value& value) {
    auto size = value.structValue<QVExportMaxSize>();
    if (!size || !size->name())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                         "The export size slider takes an export size limit, not " + value.description());
    // The limit's number is the position, so limit 2 moves the slider to the third stop.
    setValue(static_cast<double>(size->value()));
    return {};
}

// Step duration ----------------------------------------------------------------------------------

QVMenuAnimatedSessionStepDurationSliderItem::QVMenuAnimatedSessionStepDurationSliderItem() {
    // The durations come first because fixAnswers makes the captions from them.
    setValues({1, 2});
    fixAnswers();
}

std::string QVMenuAnimatedSessionStepDurationSliderItem::durationText(double seconds) {
    char text[64];
    // This format drops trailing zeros and the noise of binary fractions: 1.0 gives "1", and 0.1 +
    // 0.2 gives "0.3".
    std::snprintf(text, sizeof text, "%.15g", seconds);
    return text;
}

void QVMenuAnimatedSessionStepDurationSliderItem::fixAnswers() {
    setDiscrete(true);
    setMinValue(0);
    setMaxValue(1);
    setPrimaryColorRatio(1);
    setHasShortDescription(true);
    // Captions are rebuilt from the current durations, so this has to run again whenever the list
    // changes.
    std::vector<std::string> captions;
    for (double seconds : values()) captions.push_back(durationText(seconds));
    setCaptions(captions);
}

pf::Status QVMenuAnimatedSessionStepDurationSliderItem::didLoad() {
    const std::string name = key().value_or("(no key)");
    auto sorted = values();
    // Checked before sorting, because a NaN breaks the ordering std::sort requires. An early
    // return leaves the stored list unsorted and the captions untouched.
    for (double seconds : sorted)
        if (!std::isfinite(seconds) || seconds < 0)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                             "The step-duration slider " + name + " has a duration in \"values\" that is not a number of seconds (" +
                                 durationText(seconds) + ")");
    if (sorted.size() < 2)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         "The step-duration slider " + name + " needs at least two durations in \"values\", not " +
                             std::to_string(sorted.size()));
    std::sort(sorted.begin(), sorted.end());
    setValues(std::move(sorted));
    fixAnswers();
    // std::clamp lets a NaN through, as its comparisons are then false, so a position that is not
    // finite is replaced by 0 first.
    setValue(std::clamp(std::isfinite(value()) ? value() : 0.0, 0.0, 1.0));
    return QVMenuSliderItem::didLoad();
}

double QVMenuAnimatedSessionStepDurationSliderItem::itemValueForValue(double position) const {
    const auto& list = values();
    if (list.empty()) return 0;
    // With durations 1, 2 and 5, position 0.6 gives 2 × 0.6 = 1.2, which rounds to index 1 and so
    // to 2 seconds.
    const double index = std::round(static_cast<double>(list.size() - 1) * std::clamp(position, 0.0, 1.0));
    // The order of the std::max arguments matters: 0.0 < NaN is false, so a NaN index becomes 0
    // and the cast stays defined.
    return list[std::min(list.size() - 1, static_cast<std::size_t>(std::max(0.0, index)))];
}

std::optional<std::size_t> QVMenuAnimatedSessionStepDurationSliderItem::indexOfNearestValueForValue(double seconds) const {
    const auto& list = values();
    if (list.empty()) return std::nullopt;
    // The strict comparison keeps the earlier index on a tie: for durations 1 and 2, 1.5 seconds
    // gives index 0.
    std::size_t best = 0;
    for (std::size_t i = 1; i < list.size(); ++i)
        if (std::abs(list[i] - seconds) < std::abs(list[best] - seconds)) best = i;
    return best;
}

pf::Value QVMenuAnimatedSessionStepDurationSliderItem::itemValue() const {
    return pf::Value(itemValueForValue(value()));
}

pf::Status QVMenuAnimatedSessionStepDurationSliderItem::setItemValue(const pf::Value& value) {
    if (!value.isNumber())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                         "The step-duration slider takes a number of seconds, not " + value.description());
    const auto index = indexOfNearestValueForValue(value.doubleValue());
    const std::size_t count = values().size();
    // The inverse of itemValueForValue. With durations 1, 2 and 5, a value of 4 is nearest to 5,
    // index 2, so the position is 2 / 2 = 1; a value of 2 gives 1 / 2 = 0.5. Fewer than two
    // durations would divide by zero, so they give 0.
    const double position = !index || count < 2 ? 0 : static_cast<double>(*index) / static_cast<double>(count - 1);
    setValue(position * (maxValue() - minValue()));
    return {};
}

pf::AttributedString QVMenuAnimatedSessionStepDurationSliderItem::selectedCaptionForValue(double x) const {
    // Filled from the inside out: 1.5 first becomes "1.5 seconds", and that text then replaces the
    // "%@" of the outer format.
    const std::string seconds = qvSliderFill(qvSliderDefaultTableString("%g seconds"), durationText(itemValueForValue(x)));
    return qvPlainCaption(qvSliderFill(qvSliderDefaultTableString("Step duration: %@"), seconds));
}
