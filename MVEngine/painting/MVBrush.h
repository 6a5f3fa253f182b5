#pragma once

#include <memory>
#include <numbers>
#include <optional>
#include <opencv2/core/types.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/painting/MVBrushColorDynamicsEffect.h"
#include "MVEngine/painting/MVBrushRandomState.h"
#include "MVEngine/painting/MVBrushScatterEffect.h"
#include "MVEngine/painting/MVBrushShapeDynamicsEffect.h"
#include "MVEngine/painting/MVPainterStrokeSegment.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"
#include "platform/runtime/Injector.h"

class MVFbo;
class MVProgram;
class MVRectDrawer;
class MVTexture;

// Turns the touch radius of a point into a factor on the dab size.
class MVBrushTouchRadiusMapper {
public:
    virtual ~MVBrushTouchRadiusMapper() = default;
    // Radius and tolerance in screen points.
    virtual double scaleForTouchRadius(double radius, double tolerance) = 0;
};

// Base of every brush: places dabs (rotated squares in content pixels) along stroke segments by
// arc length, lets its optional random effects scatter, reshape and colour them, and draws them
// from its dab texture with its program into the painter's framebuffer. Every drawing call
// returns the rects it painted, normalised to the framebuffer's size.
//
// Brushes are made with make<Kind>(), which runs the construction hooks (defaults, texture,
// program, drawer, uniforms) as the kind overrides them. Use with the GL context current.
class MVBrush : public pf::Object {
    PF_CLASS(MVBrush, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    // A brush of the kind with a new generator from the default injector.
    template <class Kind = MVBrush>
    static std::shared_ptr<Kind> make() {
        return make<Kind>(pf::Injector::defaultInjector()->get<MVRandom>());
    }
    // The generator must be given (parameter assertion).
    template <class Kind = MVBrush>
    static std::shared_ptr<Kind> make(std::shared_ptr<MVRandom> random) {
        // Kinds keep their constructors protected, so that no brush exists without its set-up:
        // this class, local to the factory, is the one place that may construct them.
        struct Made final : Kind {};
        std::shared_ptr<Kind> brush = std::make_shared<Made>();
        brush->initWithRandom(std::move(random));
        return brush;
    }

    // Made by name (brush models name their kind) through make(), so the hooks run.
    static void describe(pf::ClassDescription<MVBrush>& d) {
        d.factory([] { return make<MVBrush>(); });
    }

    // The construction sequence; make() calls it. Kinds that extend it call the base first.
    virtual void initWithRandom(std::shared_ptr<MVRandom> random);

    // Construction hooks, in the order construction calls them.
    virtual void setBrushDefaults();
    virtual std::shared_ptr<MVTexture> createTexture();
    virtual std::shared_ptr<MVProgram> createProgram();
    virtual std::shared_ptr<MVRectDrawer> createDrawer();
    // Writes the program's uniforms and the drawer's render state from the properties. Runs at
    // construction, at every stroke start and after every change of opacity, flow or intensity.
    virtual void updateProgramForCurrentProperties();
    // The blending every dab is drawn with, whatever the context holds around the draw: the base
    // brush writes premultiplied paint, laid over the target.
    virtual MVRenderState dabRenderState() const;

    // Dab size factor on baseDiameter.
    PF_BOUNDED_PROPERTY(double, scale, Scale, 0.01, 10.0, 1.0)
    // Distance between dab centres along the stroke, as a fraction of the dab diameter.
    PF_BOUNDED_PROPERTY(double, spacing, Spacing, 0.01, 10.0, 0.05)
    // Scales every dab's coverage, together with flow.
    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 1.0, updateProgramForCurrentProperties())
    // Scales every dab's coverage, together with opacity; a fading brush moves it along a stroke.
    PF_BOUNDED_PROPERTY(double, flow, Flow, 0.01, 1.0, 1.0, updateProgramForCurrentProperties())
    // The paint value of every dab (red, green, blue, alpha).
    PF_BOUNDED_PROPERTY(MVVector4, intensity, Intensity, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 1, 1, 1}), updateProgramForCurrentProperties())
    // Rotation of every dab in radians; the setter reduces the value into [0, 2π) first.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, angle, Angle, 0.0, 2 * std::numbers::pi, 0.0)

    // Every stroke starts with a new random angle.
    PF_PROPERTY(bool, randomAnglePerStroke, RandomAnglePerStroke, false)
    // Every segment of a stroke takes its dab size from the stroke's starting point.
    PF_PROPERTY(bool, forceConsistentScaleDuringStroke, ForceConsistentScaleDuringStroke, false)
    PF_PROPERTY(std::shared_ptr<MVRandom>, random, Random)
    // Dab diameter in content pixels at scale 1, zoom 1 and touch factor 1.
    PF_PROPERTY(unsigned, baseDiameter, BaseDiameter, 0u)
    PF_PROPERTY(std::shared_ptr<MVBrushScatterEffect>, scatterEffect, ScatterEffect)
    PF_PROPERTY(std::shared_ptr<MVBrushShapeDynamicsEffect>, shapeDynamicsEffect, ShapeDynamicsEffect)
    PF_PROPERTY(std::shared_ptr<MVBrushColorDynamicsEffect>, colorDynamicsEffect, ColorDynamicsEffect)
    // The name of the stored brush description the brush shows, by which screens remember each
    // brush's state and match slider settings to it; the engine does not read it.
    PF_PROPERTY(std::optional<std::string>, identifier, Identifier)

    // The stored description the brush was built from, kept for the code that built it (the
    // application keeps its brush model here, as its own copy); the engine never reads it.
    const std::shared_ptr<pf::Object>& sourceModel() const { return sourceModel_; }
    void setSourceModel(std::shared_ptr<pf::Object> model) { sourceModel_ = std::move(model); }

    // The factory the painter makes this brush's strokes with; the brush does not use it.
    const std::shared_ptr<MVPolynomialInterpolantFactory>& splineFactory() const { return splineFactory_; }
    void setSplineFactory(std::shared_ptr<MVPolynomialInterpolantFactory> f) { splineFactory_ = std::move(f); }
    const std::shared_ptr<MVBrushTouchRadiusMapper>& touchRadiusMapper() const { return touchRadiusMapper_; }
    void setTouchRadiusMapper(std::shared_ptr<MVBrushTouchRadiusMapper> m) { touchRadiusMapper_ = std::move(m); }
    // The dab texture: one colour component, or none (which draws nothing). Also the drawer's source.
    // Kinds that stamp other textures check their own requirement and store through installTexture.
    const std::shared_ptr<MVTexture>& texture() const { return texture_; }
    virtual void setTexture(std::shared_ptr<MVTexture> texture);
    const std::shared_ptr<MVProgram>& program() const { return program_; }
    void setProgram(std::shared_ptr<MVProgram> program) { program_ = std::move(program); }
    const std::shared_ptr<MVRectDrawer>& drawer() const { return drawer_; }
    void setDrawer(std::shared_ptr<MVRectDrawer> drawer) { drawer_ = std::move(drawer); }
    const std::shared_ptr<MVPainterPoint>& pointForConsistentScale() const { return pointForConsistentScale_; }
    void setPointForConsistentScale(std::shared_ptr<MVPainterPoint> p) { pointForConsistentScale_ = std::move(p); }

    // Painting, as the painter calls it.
    virtual void startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point);
    virtual MVRotatedRects drawPoint(const MVPainterPoint& point, const std::shared_ptr<MVFbo>& fbo);
    // `previousPoint` is the last point placed on an earlier segment of the stroke, or null. When
    // `lastDrawnPoint` is given it receives the last point placed on this segment, or null.
    virtual MVRotatedRects drawStrokeSegment(const MVPainterStrokeSegment& segment,
                                             const std::shared_ptr<MVPainterPoint>& previousPoint,
                                             const std::shared_ptr<MVFbo>& fbo,
                                             std::shared_ptr<MVPainterPoint>* lastDrawnPoint = nullptr);

    // Dabs placed along one segment at most; a longer segment spaces them further apart.
    static constexpr std::size_t kMaximalDabsPerSegment = 16384;

    // Steps, each overridable.
    virtual std::vector<std::shared_ptr<MVPainterPoint>> pointsForStrokeSegment(
        const MVPainterStrokeSegment& segment, const std::shared_ptr<MVPainterPoint>& previousPoint);
    virtual double diameterForStrokeSegment(const MVPainterStrokeSegment& segment);
    virtual double diameterForPoint(const MVPainterPoint& point);
    // Touch factor over zoom scale; the zoom scale must be above 0 (parameter assertion).
    virtual double scaleFactorForPoint(const MVPainterPoint& point);
    virtual double touchScaleFactorForPoint(const MVPainterPoint& point);
    virtual MVRotatedRects applyEffectsAndDrawRects(const MVRotatedRects& rects, const std::shared_ptr<MVFbo>& fbo);
    // Scatter, then shape dynamics, then colour dynamics, each when set.
    virtual MVRotatedRects targetRectsWithEffectsFromRects(const MVRotatedRects& rects, cv::Size2d framebufferSize);
    virtual MVRotatedRects sourceRectsWithCount(std::size_t count);
    virtual void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                           const MVRotatedRects& sourceRects);
    virtual void drawColoredRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                  const MVRotatedRects& sourceRects);
    // How far from its centre, in target pixels, a dab of the size (in target pixels) can change
    // its target: beyond it every pixel of the dab's square is left as it was. None when any
    // pixel of the square may change, as for this base brush's flat square.
    virtual std::optional<double> reachOfDabWithSize(pf::Size) const { return std::nullopt; }
    // Centres and sizes as fractions of the size; each rect keeps its own angle, and its corners
    // and transform are those of the rect turned in pixels, as fractions of the size (on a size
    // that is not square, not the unscaled rect turned by its angle).
    virtual MVRotatedRects normalizedRects(const MVRotatedRects& rects, cv::Size2d size);
    virtual std::shared_ptr<MVRotatedRect> normalizeRect(const MVRotatedRect& rect, cv::Size2d size);

    // The engine states of every present generator, by key path.
    std::shared_ptr<MVBrushRandomState> randomState() const;
    // Moves every named generator to its saved state; generators not named keep their position
    // and key paths without a generator change nothing. Keys must be text and saved states
    // MVRandomState objects (parameter assertions). A state text the generator cannot take is an
    // error, and then no generator has moved.
    pf::Status setRandomState(const MVBrushRandomState& state);
    // "random", "colorDynamicsEffect.random", "scatterEffect.random", "shapeDynamicsEffect.random".
    virtual std::vector<std::string> keyPathsForRandomState() const;
    // The names of the properties a user may adjust, in order.
    virtual std::vector<std::string> adjustableProperties() const;

protected:
    // Only make() constructs brushes, through kinds whose constructors are protected as well.
    MVBrush() = default;
    // Stores the texture, unchecked, and makes it the drawer's source.
    void installTexture(std::shared_ptr<MVTexture> texture);

private:
    std::shared_ptr<MVPolynomialInterpolantFactory> splineFactory_;
    std::shared_ptr<MVBrushTouchRadiusMapper> touchRadiusMapper_;
    std::shared_ptr<MVTexture> texture_;
    std::shared_ptr<MVProgram> program_;
    std::shared_ptr<MVRectDrawer> drawer_;
    std::shared_ptr<MVPainterPoint> pointForConsistentScale_;
    std::shared_ptr<pf::Object> sourceModel_;
};
