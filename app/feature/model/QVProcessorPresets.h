#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/feature/items/QVFeaturePresetItem.h"

class MVImageProcessor;

// The preset and preset intensity of a processor, kept beside it. Setting a preset sets the whole
// input model (the defaults overlaid with the preset's values) and then its initial intensity;
// setting the intensity blends the processor's adjustable properties (QVPresetAdjusting) between
// their base value (intensity 0) and the preset's (intensity 1). Observers of the processor's
// "qv_preset" and "qv_presetIntensity" hear each change.
//
// A preset's input model is stored data: an entry that does not convert to its property's type
// or lies outside its range is dropped with a log line before anything is set; keys that name no
// input-model property are ignored.

QVFeaturePresetItemPtr qv_preset(const MVImageProcessor& processor);
void qv_setPreset(MVImageProcessor& processor, const QVFeaturePresetItemPtr& preset);

// The processor's default until set (1 unless the processor names its own, QVPresetAdjusting);
// reading an unset intensity sets the default (and blends).
double qv_presetIntensity(MVImageProcessor& processor);
// Outside [0, 1] fails a parameter assertion and changes nothing.
void qv_setPresetIntensity(MVImageProcessor& processor, double intensity);
constexpr double qv_minPresetIntensity() {
    return 0;
}
constexpr double qv_maxPresetIntensity() {
    return 1;
}
constexpr double qv_defaultPresetIntensity() {
    return 1;
}
// The intensity a preset that names none opens at on this processor.
double qv_defaultPresetIntensity(const MVImageProcessor& processor);

// True while a preset or intensity change is being carried out.
bool qv_presetIsBeingModified(const MVImageProcessor& processor);
// The preset's input model in the processor's own value types; none without a preset.
std::optional<pf::Dictionary> qv_presetInputModel(const MVImageProcessor& processor);

// The preset and its intensity by name, for a feature processor whose model has a presets
// category: the category's items and its intensity slider are bound to "qv_preset" and
// "qv_presetIntensity" of the processor. One line in the processor's class body. The preset is
// read-only by name (its setter above notifies); the intensity is read and set by name as the
// functions above do (reading an unset intensity sets 1 first; a value outside its range fails a
// parameter assertion and changes nothing). The intensity's range and default are named as bounded values'
// ranges are.
#define QV_PROCESSOR_PRESET_KEYS                                                                               \
private:                                                                                                       \
    PF_DETAIL_MEMBER(qv_preset) {                                                                              \
        d.property("qv_preset", [](const pfSelf& o) { return qv_preset(o); })                                  \
            .property(                                                                                         \
                "qv_presetIntensity", [](const pfSelf& o) { return qv_presetIntensity(const_cast<pfSelf&>(o)); }, \
                [](pfSelf& o, double intensity) { qv_setPresetIntensity(o, intensity); })                      \
            .property("minQv_presetIntensity", [](const pfSelf&) { return qv_minPresetIntensity(); })          \
            .property("maxQv_presetIntensity", [](const pfSelf&) { return qv_maxPresetIntensity(); })          \
            .property("defaultQv_presetIntensity", [](const pfSelf& o) { return qv_defaultPresetIntensity(o); }); \
    }                                                                                                          \
                                                                                                               \
public:
