#pragma once

#include <memory>

#include "platform/graphics/Size.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class QVLayoutModelInventory;

// The layout values of one intro page or tutorial slide (QVIntroScreenView), for one view size:
// the media area (a fixed height, or a square as wide as the view, some points below the top),
// where the title's baseline and the body stand below it, the body's side margins and line
// spacing, and the two font sizes. Read-only; built from a dictionary keyed by the field names.
class QVIntroScreenViewStyleModel : public pf::Model {
    PF_CLASS(QVIntroScreenViewStyleModel, pf::Model)
public:
    PF_READONLY_PROPERTY(bool, isVideoHeightConstant, IsVideoHeightConstant, false)
    PF_READONLY_PROPERTY(double, videoHeight, VideoHeight, 0)
    PF_READONLY_PROPERTY(double, videoTopOffset, VideoTopOffset, 0)
    PF_READONLY_PROPERTY(double, bodyMargin, BodyMargin, 0)
    PF_READONLY_PROPERTY(double, titleBaselineOffset, TitleBaselineOffset, 0)
    PF_READONLY_PROPERTY(double, bodyTopToTitleBaselineOffset, BodyTopToTitleBaselineOffset, 0)
    PF_READONLY_PROPERTY(double, bodyTextLineSpacing, BodyTextLineSpacing, 0)
    PF_READONLY_PROPERTY(double, introTitleFontSize, IntroTitleFontSize, 0)
    PF_READONLY_PROPERTY(double, introBodyFontSize, IntroBodyFontSize, 0)

    // All nine values equal.
    bool isEqualToStyle(const QVIntroScreenViewStyleModel& other) const;

    // The presets of intro pages and of tutorial slides by view size, each built once (safely
    // against concurrent first requests) and shared; layoutModelForViewSize gives a new style of
    // the nearest listed size.
    static const std::shared_ptr<QVLayoutModelInventory>& introScreenPresetProvider();
    static const std::shared_ptr<QVLayoutModelInventory>& tutorialSlideLayoutProvider();
    // The style of the nearest intro preset (a convenience over the provider).
    static std::shared_ptr<QVIntroScreenViewStyleModel> introStyleForViewSize(pf::Size size);
};
