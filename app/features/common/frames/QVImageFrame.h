#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MVKit/MVVector.h"

class MVTexture;

// One layer of a decorative frame as the frame bundles describe it: a frame mask (the shape) of a
// frame type, optionally a base image under a base mask, and a colour. Images named here come
// from the bundle through the injected image loader; a name the bundle lacks is logged and leaves
// its texture absent (a missing frame mask becomes a mask that covers nothing).
//
// isTileable is always false: a frame model is drawn by the plain frame processor. angle and
// translation are read only for tileable layers.
class QVFrameModel {
public:
    QVFrameModel(const std::optional<std::string>& baseTextureName, const std::optional<std::string>& baseMaskName,
                 const std::optional<std::string>& frameMaskName, unsigned frameType);
    QVFrameModel(const std::optional<std::string>& frameMaskName, unsigned frameType);
    QVFrameModel(std::shared_ptr<MVTexture> frameMask, unsigned frameType);

    const std::shared_ptr<MVTexture>& baseTexture() const { return baseTexture_; }
    void setBaseTexture(std::shared_ptr<MVTexture> texture) { baseTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& baseMaskTexture() const { return baseMaskTexture_; }
    void setBaseMaskTexture(std::shared_ptr<MVTexture> texture) { baseMaskTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& frameMaskTexture() const { return frameMaskTexture_; }
    void setFrameMaskTexture(std::shared_ptr<MVTexture> texture) { frameMaskTexture_ = std::move(texture); }
    unsigned frameType() const { return frameType_; }
    void setFrameType(unsigned frameType) { frameType_ = frameType; }
    MVVector3 color() const { return color_; }
    void setColor(MVVector3 color) { color_ = color; }
    bool mapBaseToFullImageSize() const { return mapBaseToFullImageSize_; }
    void setMapBaseToFullImageSize(bool map) { mapBaseToFullImageSize_ = map; }
    bool isTileable() const { return false; }
    double angle() const { return angle_; }
    void setAngle(double angle) { angle_ = angle; }
    MVVector2 translation() const { return translation_; }
    void setTranslation(MVVector2 translation) { translation_ = translation; }

    // The texture of the bundle image of that name; null, with the error logged, when the bundle
    // has none.
    static std::shared_ptr<MVTexture> textureForImageNamed(const std::string& name);

private:
    std::shared_ptr<MVTexture> baseTexture_;
    std::shared_ptr<MVTexture> baseMaskTexture_;
    std::shared_ptr<MVTexture> frameMaskTexture_;
    unsigned frameType_ = 0;
    MVVector3 color_{0, 0, 0};
    bool mapBaseToFullImageSize_ = false;
    double angle_ = 0;
    MVVector2 translation_{0, 0};
};

// The textures and switches of one frame pass. A texture left absent gets its default: a 1 x 1
// transparent RGBA base, a 1 x 1 one-channel base mask of 0 (the base shows nowhere) and a 1 x 1
// one-channel frame mask of 255 (the frame covers everything). Textures are made on the calling
// thread, which needs a current GL context.
class QVImageFrame {
public:
    QVImageFrame();
    QVImageFrame(std::shared_ptr<MVTexture> baseTexture, std::shared_ptr<MVTexture> baseMask,
                 std::shared_ptr<MVTexture> frameMask, unsigned frameType, bool mapBaseToFullImageSize = false);

    const std::shared_ptr<MVTexture>& baseTexture() const { return baseTexture_; }
    void setBaseTexture(std::shared_ptr<MVTexture> texture);
    const std::shared_ptr<MVTexture>& baseMask() const { return baseMask_; }
    void setBaseMask(std::shared_ptr<MVTexture> texture);
    const std::shared_ptr<MVTexture>& frameMask() const { return frameMask_; }
    void setFrameMask(std::shared_ptr<MVTexture> texture);
    unsigned frameType() const { return frameType_; }
    void setFrameType(unsigned frameType) { frameType_ = frameType; }
    bool mapBaseToFullImageSize() const { return mapBaseToFullImageSize_; }
    // Whether the base can show: both a base texture and a base mask were given (with either at
    // its default the layer is its colour alone).
    bool drawsBase() const { return hasBaseTexture_ && hasBaseMask_; }

    static std::shared_ptr<MVTexture> defaultBaseTexture();
    static std::shared_ptr<MVTexture> defaultBaseMask();
    static std::shared_ptr<MVTexture> defaultFrameMask();

private:
    std::shared_ptr<MVTexture> baseTexture_;
    std::shared_ptr<MVTexture> baseMask_;
    std::shared_ptr<MVTexture> frameMask_;
    unsigned frameType_ = 0;
    bool mapBaseToFullImageSize_ = false;
    bool hasBaseTexture_ = false;
    bool hasBaseMask_ = false;
};
