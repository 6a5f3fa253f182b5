#pragma once

// The four values a text object adds to a vector object's appearance, with their ranges and
// defaults: the opacity of its fill colour, the spacing between characters (in ems) and between
// lines (in line heights), and the paragraph alignment (the platform's values: 0 left, 1 centre,
// 2 right, 3 justified, 4 natural). A text answers them, and so does a feature processor on behalf
// of its active text.
class QVVGTextPropertiesProvider {
public:
    virtual ~QVVGTextPropertiesProvider() = default;

#define QV_VG_TEXT_PROVIDER_VALUE(name, Name) \
    virtual double name() const = 0;          \
    virtual void set##Name(double value) = 0; \
    virtual bool name##IsSet() const = 0;     \
    virtual void set##Name##IsSet(bool) = 0;  \
    virtual double min##Name() const = 0;     \
    virtual double max##Name() const = 0;     \
    virtual double default##Name() const = 0;

    QV_VG_TEXT_PROVIDER_VALUE(fillColorOpacity, FillColorOpacity)
    QV_VG_TEXT_PROVIDER_VALUE(advancementFactor, AdvancementFactor)
    QV_VG_TEXT_PROVIDER_VALUE(lineHeightFactor, LineHeightFactor)
#undef QV_VG_TEXT_PROVIDER_VALUE

    virtual long textAlignment() const = 0;
    virtual void setTextAlignment(long alignment) = 0;
    virtual long defaultTextAlignment() const = 0;
};

// Whether the spacing controls mean anything for an object: spacing between characters needs a
// line of two visible characters, spacing between lines anything but exactly one visible line.
class QVVGTextPropertiesAvailability {
public:
    virtual ~QVVGTextPropertiesAvailability() = default;
    virtual bool supportsCharacterSpacing() const = 0;
    virtual bool supportsLineSpacing() const = 0;
};
