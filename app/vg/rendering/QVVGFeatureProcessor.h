#pragma once

#include <memory>
#include <string>

#include "app/vg/objects/QVVGObjectPropertiesProvider.h"
#include "app/vg/rendering/QVVGRenderProcessor.h"
#include "app/vg/shapes/QVVGShape.h"
#include "app/vg/text/QVVGTextPropertiesProvider.h"

class QVVGObjectImportModel;

// The processor of the decal and type screens: a render processor that exposes every appearance
// value of the active vector object as a keyed property of its own, with its minimum, maximum and
// default, so that toolbars, sliders and colour pickers bind to it like to any processor key.
// Reads go to the active object when it has the value (every object; shapes; texts) and fall back
// to fixed values otherwise; writes go to the active object and do nothing without a suitable one.
// A write to a complex active object tells the render processor how to redraw: a full-quality
// frame after a shadow, stroke or spacing change, a new preview after a fill or alignment change.
// The values themselves live in the objects; the processor keeps only the was-set flags. Key
// observers hear of every change of the active object through "activeVGObject", which announces
// each change of the handler's active object; the shadow opacity and the stroke width also follow
// the shadow and stroke colours.
// Main thread only.
class QVVGFeatureProcessor : public QVVGRenderProcessor,
                             public QVVGObjectPropertiesProvider,
                             public QVVGShapePropertiesProvider,
                             public QVVGTextPropertiesProvider {
    PF_CLASS(QVVGFeatureProcessor, QVVGRenderProcessor)

public:
    static std::shared_ptr<QVVGFeatureProcessor> make(std::shared_ptr<MVTexture> back,
                                                      std::shared_ptr<MVTexture> backMask,
                                                      std::shared_ptr<MVTexture> output, Providers providers,
                                                      cv::Size2d framebufferSize,
                                                      const std::shared_ptr<QVVGRenderProcessor>& previous = nullptr) {
        return makeProcessor<QVVGFeatureProcessor>(std::move(back), std::move(backMask), std::move(output),
                                                   std::move(providers), framebufferSize, previous);
    }
    using QVVGRenderProcessor::QVVGRenderProcessor;

#define QV_VG_FEATURE_VALUE(Type, name, Name)      \
    Type name() const override;                    \
    void set##Name(Type value) override;           \
    bool name##IsSet() const override { return name##Set_; } \
    void set##Name##IsSet(bool isSet) override;    \
    Type min##Name() const override;               \
    Type max##Name() const override;               \
    Type default##Name() const override;
    QV_VG_FEATURE_VALUE(double, shadowOffsetX, ShadowOffsetX)
    QV_VG_FEATURE_VALUE(double, shadowOffsetY, ShadowOffsetY)
    QV_VG_FEATURE_VALUE(double, shadowBlurRadius, ShadowBlurRadius)
    QV_VG_FEATURE_VALUE(MVVector3, shadowColor, ShadowColor)
    QV_VG_FEATURE_VALUE(double, shadowOpacity, ShadowOpacity)
    QV_VG_FEATURE_VALUE(MVVector3, fillColor, FillColor)
    QV_VG_FEATURE_VALUE(MVVector3, strokeColor, StrokeColor)
    QV_VG_FEATURE_VALUE(double, strokeWidth, StrokeWidth)
    QV_VG_FEATURE_VALUE(double, opacity, Opacity)
    QV_VG_FEATURE_VALUE(double, strokeOpacity, StrokeOpacity)
    QV_VG_FEATURE_VALUE(double, fillColorOpacity, FillColorOpacity)
    QV_VG_FEATURE_VALUE(double, advancementFactor, AdvancementFactor)
    QV_VG_FEATURE_VALUE(double, lineHeightFactor, LineHeightFactor)
#undef QV_VG_FEATURE_VALUE

    const QVVGObjectBlendMode& blendMode() const override;
    void setBlendMode(QVVGObjectBlendMode blendMode) override;
    QVVGObjectBlendMode defaultBlendMode() const override { return QVVGObjectBlendMode(QVVGObjectBlendModeNormal); }
    long textAlignment() const override;
    void setTextAlignment(long alignment) override;
    long defaultTextAlignment() const override { return 1; }

    // "%d" of the value times 100, truncated toward zero.
    std::string presentableAdvancementFactor() const;
    std::string presentableLineHeightFactor() const;

    // The active object's import model; for a text without its characters and alignment, so that
    // it equals that of any text in the same font with the same spacing defaults. None without an
    // active object.
    std::shared_ptr<QVVGObjectImportModel> importModelOfActiveObject() const;
    std::shared_ptr<QVVGObjectImportModel> defaultImportModelOfActiveObject() const { return nullptr; }

    static void describe(pf::ClassDescription<QVVGFeatureProcessor>& d);

private:
    enum class Redraw { none, noPreview, activeObject };
    template <class Provider>
    Provider* activeProvider() const;
    void redrawAfterWrite(Redraw redraw);

    bool shadowOffsetXSet_ = false, shadowOffsetYSet_ = false, shadowBlurRadiusSet_ = false, shadowColorSet_ = false,
         shadowOpacitySet_ = false, fillColorSet_ = false, strokeColorSet_ = false, strokeWidthSet_ = false,
         opacitySet_ = false, strokeOpacitySet_ = false, fillColorOpacitySet_ = false, advancementFactorSet_ = false,
         lineHeightFactorSet_ = false;
};
