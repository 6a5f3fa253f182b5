#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/effects/MVImageBorderProcessor.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVVector.h"
#include "app/features/compose/border/QVBorderModel.h"
#include "app/features/compose/border/QVSymmetrizationType.h"
#include "platform/foundation/Error.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVRandom;
class MVTexture;

// The engine's border effect drawn under the user's mask: its program comes from one shared
// masking factory, with the mask bound as "_mask" and the unbordered input as "_input", so that
// where the mask is 0 the photo stays as it was.
class QVBorderInternalProcessor : public MVImageBorderProcessor {
    PF_CLASS(QVBorderInternalProcessor, MVImageBorderProcessor)
public:
    static const std::shared_ptr<MVMaskableProgramFactory>& programFactory();
    QVBorderInternalProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                              std::shared_ptr<MVTexture> output);
};

// Draws a decorative border around a photo from two square tiles, a front and a back, named by a
// border model (bundle images). Width and spread run from -1 to 1 on this processor's own scale
// and reach the border effect as 0.1 × width and 0.1 × spread + 0.012; opacity, colour and the two
// edge values are the effect's own. A shuffle draws new symmetrizations (1 to 7) and flips for
// both tiles; all of these are input-model keys, so undo, presets and projects bring a look back
// exactly. The edge values are not: they stay as the application sets them.
//
// The border model arrives from stored state (presets, undo steps, projects), so its names are
// checked where they are used: both tiles are loaded before anything changes, a name that is not a
// plain file name of the bundle, names no image, or names one that is not square gives the default
// tile with a logged error, and a missing model is the default one.
//
// Used on the thread whose GL context made it; no locking of its own.
class QVBorderProcessor : public MVImageProcessor, public MVScreenProcessing, public MVPartialProcessing {
    PF_CLASS(QVBorderProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("borderModel", kMVDeclaredBoundedKeys, "opacity", "frontSymmetrization",
                                 "backSymmetrization", "frontFlipHorizontal", "frontFlipVertical", "backFlipHorizontal",
                                 "backFlipVertical", "color")
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    static constexpr double kInternalWidthScale = 0.1;
    static constexpr double kInternalSpreadScale = 0.1;
    static constexpr double kInternalSpreadOffset = 0.012;

    QVBorderProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                      std::shared_ptr<MVTexture> output);

    void process() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;
    void processInRect(const cv::Rect2d& rect) override;

    // "BorderSolidWhite.jpg" in front and "BorderSolidBlack.jpg" behind, both sampled nearest; a
    // new object on every call.
    std::shared_ptr<QVBorderModel> defaultBorderModel() const;
    const std::shared_ptr<QVBorderModel>& borderModel() const { return borderModel_; }
    // The very same object again changes nothing; any other (an equal one too) loads its tiles
    // and then applies its filters.
    void setBorderModel(std::shared_ptr<QVBorderModel> model);

    const std::string& frontTextureName() const { return frontTextureName_; }
    const std::string& backTextureName() const { return backTextureName_; }
    // Loads the tile (an empty name gives the default tile); the filtering is left as it comes.
    void setFrontTextureName(std::string name);
    void setBackTextureName(std::string name);
    bool frontNearestNeighborInterpolation() const { return frontNearest_; }
    bool backNearestNeighborInterpolation() const { return backNearest_; }
    void setFrontNearestNeighborInterpolation(bool nearest);
    void setBackNearestNeighborInterpolation(bool nearest);

    // A new 1 × 1 one-byte tile of 0.5.
    static std::shared_ptr<MVTexture> defaultBorderTexture();
    // The bundle image of that name as a tile, or the default tile with a logged error for a name
    // that is not a plain file name, has no image, or names one that is not square.
    static std::shared_ptr<MVTexture> borderTextureNamed(const std::string& name);
    static void setInterpolationToTexture(unsigned filter, MVTexture& texture);

    PF_BOUNDED_PROPERTY(double, width, Width, -1.0, 1.0, 0.0, processor_->setWidth(kInternalWidthScale * width()))
    PF_BOUNDED_PROPERTY(double, spread, Spread, -1.0, 1.0, 0.0,
                        processor_->setSpread(kInternalSpreadScale * spread() + kInternalSpreadOffset))

    // Forwarded to the border effect, whose bounds and assertions they are.
    double opacity() const;
    void setOpacity(double opacity);
    double minOpacity() const;
    double maxOpacity() const;
    double defaultOpacity() const;
    MVVector3 color() const;
    void setColor(MVVector3 color);
    MVVector3 minColor() const;
    MVVector3 maxColor() const;
    MVVector3 defaultColor() const;
    double edge0() const;
    void setEdge0(double edge0);
    double minEdge0() const;
    double maxEdge0() const;
    double defaultEdge0() const;
    double edge1() const;
    void setEdge1(double edge1);
    double minEdge1() const;
    double maxEdge1() const;
    double defaultEdge1() const;

    const QVSymmetrizationType& frontSymmetrization() const { return frontSymmetrization_; }
    const QVSymmetrizationType& backSymmetrization() const { return backSymmetrization_; }
    // A value outside the enumeration (from stored state) is refused with a logged error.
    void setFrontSymmetrization(QVSymmetrizationType type);
    void setBackSymmetrization(QVSymmetrizationType type);
    QVSymmetrizationType defaultFrontSymmetrization() const { return QVSymmetrizationType(QVSymmetrizationTypeOriginal); }
    QVSymmetrizationType defaultBackSymmetrization() const { return QVSymmetrizationType(QVSymmetrizationTypeOriginal); }
    static pf::Status validateSymmetrization(const QVSymmetrizationType& type);

    bool frontFlipHorizontal() const { return frontFlipHorizontal_; }
    bool frontFlipVertical() const { return frontFlipVertical_; }
    bool backFlipHorizontal() const { return backFlipHorizontal_; }
    bool backFlipVertical() const { return backFlipVertical_; }
    void setFrontFlipHorizontal(bool flip);
    void setFrontFlipVertical(bool flip);
    void setBackFlipHorizontal(bool flip);
    void setBackFlipVertical(bool flip);
    bool defaultFrontFlipHorizontal() const { return false; }
    bool defaultFrontFlipVertical() const { return false; }
    bool defaultBackFlipHorizontal() const { return false; }
    bool defaultBackFlipVertical() const { return false; }

    // New symmetrizations and flips from a generator seeded by the system's random source.
    void shuffle();
    // Draws, in this order: the front and the back symmetrization (each uniform in 1 ... 7), then
    // the front horizontal, front vertical, back horizontal and back vertical flips.
    void updateSeedDependentPropertiesWithRandom(MVRandom& random);
    // Whether the generator's next double exceeds 0.5.
    static bool randomBooleanWithRandom(MVRandom& random);

    const std::shared_ptr<QVBorderInternalProcessor>& processor() const { return processor_; }
    const std::shared_ptr<MVTexture>& inputTexture() const { return input_; }
    const std::shared_ptr<MVTexture>& outputTexture() const { return output_; }

    static void describe(pf::ClassDescription<QVBorderProcessor>& d);

private:
    std::shared_ptr<QVBorderInternalProcessor> processor_;
    std::shared_ptr<MVTexture> input_;
    std::shared_ptr<MVTexture> output_;
    std::shared_ptr<QVBorderModel> borderModel_;
    std::string frontTextureName_;
    std::string backTextureName_;
    bool frontNearest_ = false;
    bool backNearest_ = false;
    QVSymmetrizationType frontSymmetrization_{QVSymmetrizationTypeOriginal};
    QVSymmetrizationType backSymmetrization_{QVSymmetrizationTypeOriginal};
    bool frontFlipHorizontal_ = false;
    bool frontFlipVertical_ = false;
    bool backFlipHorizontal_ = false;
    bool backFlipVertical_ = false;
};
