#pragma once

#include <string>
#include <vector>

#include "app/export/QVExportMaxSize.h"
#include "app/export/QVExportQualityLevel.h"
#include "app/menu/model/QVMenuSliderItem.h"

// The sliders of the export and animated-session settings. Each answers its range, stops and
// captions itself: entries of a menu file for "discrete", "minValue", "maxValue", "captions" and
// "primaryColorRatio" (and "hasShortDescription" where the class fixes it) do not change them.

// One stop per export quality level ("JPEG 75", "JPEG 95", "PNG", "TIFF"); the position is the
// level's value, always a whole number, and the caption above the thumb is the level's localized
// short description. Its value travels as a QVExportQualityLevel; another kind is refused.
class QVMenuExportQualitySliderItem : public QVMenuSliderItem {
    PF_CLASS(QVMenuExportQualitySliderItem, QVMenuSliderItem)
public:
    QVMenuExportQualitySliderItem();

    // The position rounded to the nearest whole number (halves away from zero).
    void setValue(double value) override;
    QVExportQualityLevel exportQualityLevelValue() const;
    pf::Value itemValue() const override;
    pf::Status setItemValue(const pf::Value& value) override;
    pf::AttributedString selectedCaptionForValue(double x) const override;
    pf::Status didLoad() override;

    // The levels' titles in field order, built once for the run.
    static const std::vector<std::string>& levelCaptions();

private:
    void fixAnswers();
};

// One stop per export size limit ("1MP", "4MP", "16MP", "Max", localized); the position is the
// limit's value. Its value travels as a QVExportMaxSize; another kind is refused. The caption
// above the thumb, and whether it shows, are the slider base's.
class QVMenuExportMaxSizeSliderItem : public QVMenuSliderItem {
    PF_CLASS(QVMenuExportMaxSizeSliderItem, QVMenuSliderItem)
public:
    QVMenuExportMaxSizeSliderItem();

    void setValue(double value) override;
    QVExportMaxSize exportMaxSizeValue() const;
    pf::Value itemValue() const override;
    pf::Status setItemValue(const pf::Value& value) override;
    pf::Status didLoad() override;

    static const std::vector<std::string>& sizeCaptions();

private:
    void fixAnswers();
};

// A slider over a short ascending list of durations in seconds of one animated-session step (the
// menu file's "values", sorted when read; 1 and 2 by default). The position runs from 0 to 1 with
// one stop per duration; the value that travels is the duration in seconds, a number.
//
// The list must hold two durations or more, each finite and not negative: a position is an index
// divided by count - 1 and the slider needs two stops. A file with a shorter list (or a bad
// duration) is refused when it loads, with an error naming the item's key and "values". A
// "value" in the file is the position, as for every slider; the bound setting replaces it.
class QVMenuAnimatedSessionStepDurationSliderItem : public QVMenuSliderItem {
    PF_CLASS(QVMenuAnimatedSessionStepDurationSliderItem, QVMenuSliderItem)
public:
    PF_READONLY_PROPERTY(std::vector<double>, values, Values)

    QVMenuAnimatedSessionStepDurationSliderItem();

    // The duration at index (count - 1) × position, rounded to the nearest index.
    double itemValueForValue(double position) const;
    // The index of the duration nearest to the seconds (the smaller of two equally near ones);
    // none for an empty list.
    std::optional<std::size_t> indexOfNearestValueForValue(double seconds) const;

    pf::Value itemValue() const override;
    // Takes a number of seconds and moves to the nearest duration's stop.
    pf::Status setItemValue(const pf::Value& value) override;
    // "Step duration: <n> seconds", localized, with the shortest decimal form of the duration.
    pf::AttributedString selectedCaptionForValue(double x) const override;
    pf::Status didLoad() override;

    // The decimal text of a duration: "1", "1.5", never "1.0".
    static std::string durationText(double seconds);

private:
    void fixAnswers();
};
