/*
 * Holds three video options with their defaults and derives a displayable title from one of them,
 * computed at each read.
 */
#pragma once

#include <string>

#include "app/export/QVAnimatedSessionBackgroundType.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// The animated-session video's background, captions and step duration.
class QVAnimatedSessionSettings : public pf::Model {
    PF_CLASS(QVAnimatedSessionSettings, pf::Model)
public:
    PF_PROPERTY(QVAnimatedSessionBackgroundType, backgroundType, BackgroundType,
                QVAnimatedSessionBackgroundTypeLightBlur)
    PF_PROPERTY(bool, addCaptions, AddCaptions, true)
    PF_PROPERTY(double, stepDuration, StepDuration, 1.0)

    std::string presentableBackgroundType() const { return backgroundType().title(); }
    // The title has no setter of its own, so the dependent key ties it to backgroundType: changing
    // the type also tells the title's observers.
    static void describe(pf::ClassDescription<QVAnimatedSessionSettings>& d) {
        d.property("presentableBackgroundType", &QVAnimatedSessionSettings::presentableBackgroundType)
            .dependentKey("presentableBackgroundType", {"backgroundType"});
    }
};
