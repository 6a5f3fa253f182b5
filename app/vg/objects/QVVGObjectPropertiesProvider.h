#pragma once

#include "MVKit/MVVector.h"
#include "app/vg/objects/QVVGObjectEnums.h"

// The appearance values of a vector object, with their ranges and defaults and whether each has
// been stored yet: the object itself answers them, and so does a feature processor on behalf of
// its active object. Scalars are doubles, colours red, green and blue in 0 to 1.
class QVVGObjectPropertiesProvider {
public:
    virtual ~QVVGObjectPropertiesProvider() = default;

#define QV_VG_PROVIDER_VALUE(Type, name, Name) \
    virtual Type name() const = 0;             \
    virtual void set##Name(Type value) = 0;    \
    virtual bool name##IsSet() const = 0;      \
    virtual void set##Name##IsSet(bool) = 0;   \
    virtual Type min##Name() const = 0;        \
    virtual Type max##Name() const = 0;        \
    virtual Type default##Name() const = 0;

    QV_VG_PROVIDER_VALUE(double, shadowOffsetX, ShadowOffsetX)
    QV_VG_PROVIDER_VALUE(double, shadowOffsetY, ShadowOffsetY)
    QV_VG_PROVIDER_VALUE(double, shadowBlurRadius, ShadowBlurRadius)
    QV_VG_PROVIDER_VALUE(MVVector3, shadowColor, ShadowColor)
    QV_VG_PROVIDER_VALUE(double, shadowOpacity, ShadowOpacity)
    QV_VG_PROVIDER_VALUE(MVVector3, fillColor, FillColor)
    QV_VG_PROVIDER_VALUE(MVVector3, strokeColor, StrokeColor)
    QV_VG_PROVIDER_VALUE(double, strokeWidth, StrokeWidth)

    virtual const QVVGObjectBlendMode& blendMode() const = 0;
    virtual void setBlendMode(QVVGObjectBlendMode blendMode) = 0;
    virtual QVVGObjectBlendMode defaultBlendMode() const = 0;

    QV_VG_PROVIDER_VALUE(double, opacity, Opacity)
#undef QV_VG_PROVIDER_VALUE
};
