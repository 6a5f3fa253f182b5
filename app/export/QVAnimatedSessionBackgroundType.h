#pragma once

#include <string>

#include "MVKit/MVEnum.h"

// The background of the animated-session video.
MV_ENUM_BEGIN(QVAnimatedSessionBackgroundType, QVAnimatedSessionBackgroundTypeLightBlur,
              QVAnimatedSessionBackgroundTypeLightColor, QVAnimatedSessionBackgroundTypeDarkColor)
public:
// The default strings table's text for "Light Blur", "Light Color" or "Dark Color".
std::string title() const;
MV_ENUM_END(QVAnimatedSessionBackgroundType)
