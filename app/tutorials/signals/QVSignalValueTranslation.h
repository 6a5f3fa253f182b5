#pragma once

#include "platform/graphics/Point.h"
#include "app/tutorials/signals/QVSignalAbstractValueChange.h"

// Strikes when the raw drag steps, summed as vectors, end further than the threshold from where
// they started: a drag back and forth travels far but goes nowhere.
class QVSignalValueTranslation : public QVSignalAbstractValueChange {
    PF_CLASS(QVSignalValueTranslation, QVSignalAbstractValueChange)
public:
    pf::Point totalTranslation() const { return totalTranslation_; }
    void setTotalTranslation(pf::Point translation) { totalTranslation_ = translation; }

    void recordValue(const pf::Object& event) override;
    void reset() override { totalTranslation_ = pf::Point{0, 0}; }
    const pf::Class& triggerBaseClass() const override;

private:
    pf::Point totalTranslation_{0, 0};
};
