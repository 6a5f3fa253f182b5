#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/foundation/localization/QVError.h"
#include "app/menu/model/QVMenuItem.h"
#include "app/menu/model/QVMenuItemWithValue.h"
#include "platform/graphics/AttributedString.h"

// A slider row between `minValue` and `maxValue`. A discrete slider stops only at its caption
// steps, so it needs at least two captions; and the two ends must differ. A row that breaks
// either is refused when its file loads, with an error naming its key, so no caption or stop is
// ever computed over an empty range. Captions are keys of the "LocalizableMenus" table, stored
// localized. Its value travels as a number; another kind is refused.
class QVMenuSliderItem : public QVMenuItem, public QVMenuItemWithValue {
    PF_CLASS(QVMenuSliderItem, QVMenuItem)
public:
    PF_PROPERTY(double, minValue, MinValue, 0)
    PF_PROPERTY(double, maxValue, MaxValue, 1)
    PF_PROPERTY(bool, discrete, Discrete, false)
    PF_PROPERTY(double, primaryColorRatio, PrimaryColorRatio, 1)
    PF_PROPERTY(bool, hasShortDescription, HasShortDescription, false)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetObjectKeyPath, TargetObjectKeyPath)
    PF_READONLY_PROPERTY(std::optional<std::string>, targetValueKeyPath, TargetValueKeyPath)

    QVMenuSliderItem() { setHeight(0); }

    // The slider's position. Subclasses whose positions are whole steps round here.
    double value() const { return value_; }
    virtual void setValue(double value) {
        changeValue("value", [&] { value_ = value; });
    }

    const std::optional<std::vector<std::string>>& captions() const { return captions_; }
    void setCaptions(const std::optional<std::vector<std::string>>& keys) {
        std::optional<std::vector<std::string>> localized;
        if (keys) {
            localized.emplace();
            for (const auto& key : *keys) localized->push_back(qv_menuLocalizedString(key));
        }
        changeValue("captions", [&] { captions_ = std::move(localized); });
    }

    pf::Value itemValue() const override { return pf::Value(value()); }
    pf::Status setItemValue(const pf::Value& value) override {
        if (!value.isNumber())
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                             "A slider takes a number, not " + value.description());
        setValue(value.doubleValue());
        return {};
    }
    std::string cellClassName() const override { return "QVMenuSliderCell"; }

    // The caption of the selected position x: the text the screen's model gives for it through
    // its handler "<key>PresentableValue:" (taking x as a number) when it has one and it answers a
    // string, else the percentage caption.
    virtual pf::AttributedString selectedCaptionForValue(double x) const;
    // x as a whole percentage of the range (of its nearest stop on a discrete slider), formatted
    // as in United States English whatever the device's language ("50%").
    pf::AttributedString percentageCaptionForValue(double x) const;
    // The stop nearest to x among the evenly spread stops, one per caption, halves away from zero.
    // Only a discrete slider has stops; asking another fails a parameter assertion.
    double valueRoundedToNearestDiscrete(double x) const;

    pf::Status didLoad() override {
        const std::string name = key().value_or("(no key)");
        if (minValue() == maxValue())
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                             "The slider " + name + " has equal ends (" + std::to_string(minValue()) + ")");
        if (discrete() && (!captions() || captions()->size() < 2))
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                             "The discrete slider " + name + " needs at least two captions");
        return {};
    }

    static void describe(pf::ClassDescription<QVMenuSliderItem>& d) {
        d.field("value", &QVMenuSliderItem::value, &QVMenuSliderItem::setValue);
        d.field(
             "captions", [](const QVMenuSliderItem& item) { return item.captions(); },
             [](QVMenuSliderItem& item, std::optional<std::vector<std::string>> keys) { item.setCaptions(keys); })
            .property("itemValue", [](const QVMenuSliderItem& item) { return item.itemValue(); })
            .dependentKey("itemValue", {"value"});
    }

private:
    double value_ = 0;
    std::optional<std::vector<std::string>> captions_;
};
