/*
 * Keeps the look of a border and pushes each value into an internal border effect as it is set, so
 * drawing is a plain forward to that effect. A border model supplies tile names and filters: the
 * names are resolved to textures, the textures go to the effect, and the filters are then set on
 * those textures. Opacity, colour and edge values are read back from the effect, while
 * symmetrizations and flips are also held here.
 */
#include "app/features/compose/border/QVBorderProcessor.h"

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRandom.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "app/foundation/localization/QVError.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {

// These are GL_NEAREST and GL_LINEAR. Neither reads mipmap levels, so one value can serve as both
// the minifying and the magnifying filter.
constexpr unsigned kBorderNearestFilter = 0x2600;
constexpr unsigned kBorderLinearFilter = 0x2601;

// A loader registered with the default injector wins over the shared instance. The lookup is
// repeated on each call, so an injector put in place later is picked up by the next tile load.
std::shared_ptr<MVImageLoader> borderImageLoader() {
    std::shared_ptr<MVImageLoader> loader;
    if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
    return loader ? loader : MVImageLoader::sharedInstance();
}

}  // namespace

// ---- QVBorderInternalProcessor ----

const std::shared_ptr<MVMaskableProgramFactory>& QVBorderInternalProcessor::programFactory() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid and each internal processor is given the same factory.
    static const auto factory = std::make_shared<MVMaskableProgramFactory>();
    return factory;
}

// The input texture serves twice, as the input of the border effect and as the auxiliary texture
// for the masked-out parts. It is therefore copied into the base class and moved only in the last
// statement.
QVBorderInternalProcessor::QVBorderInternalProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                                     std::shared_ptr<MVTexture> output)
    : MVImageBorderProcessor(input, std::move(output), *programFactory()) {
    setAuxiliaryTexture(std::move(mask), kQVMaskTextureName);
    setAuxiliaryTexture(std::move(input), kQVInputTextureName);
}

// ---- QVBorderProcessor ----

QVBorderProcessor::QVBorderProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                     std::shared_ptr<MVTexture> output) {
    MVParameterAssert(input, "input");
    MVParameterAssert(mask, "mask");
    MVParameterAssert(output, "output");
    processor_ = std::make_shared<QVBorderInternalProcessor>(input, std::move(mask), output);
    input_ = std::move(input);
    output_ = std::move(output);
    // Has to come after processor_ is built: the setters behind the input-model keys dereference
    // it without a null check.
    resetInputModel();
}

void QVBorderProcessor::process() {
    processor_->process();
}

void QVBorderProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    processor_->processToFramebufferWithSize(size, outputRect);
}

void QVBorderProcessor::processInRect(const cv::Rect2d& rect) {
    processor_->processInRect(rect);
}

// The look is spelt as JSON and read by the model adapter, so these keys must match the property
// names of QVBorderModel. No image is loaded here; that happens when setBorderModel() takes the
// model.
std::shared_ptr<QVBorderModel> QVBorderProcessor::defaultBorderModel() const {
    pf::Dictionary json;
    json.set(pf::Value("frontTextureName"), pf::Value("BorderSolidWhite.jpg"));
    json.set(pf::Value("backTextureName"), pf::Value("BorderSolidBlack.jpg"));
    json.set(pf::Value("frontNearestNeighborInterpolation"), pf::Value(true));
    json.set(pf::Value("backNearestNeighborInterpolation"), pf::Value(true));
    auto model = pf::JsonModelAdapter::modelFromJson<QVBorderModel>(pf::Value(json));
    MVAssert(model.ok(), "Invalid default border model: %s",
             model.ok() ? "" : model.error().localizedDescription().c_str());
    return std::move(model).value();
}

void QVBorderProcessor::setBorderModel(std::shared_ptr<QVBorderModel> model) {
    // A null model does not match here even while borderModel_ is still null, so a first call with
    // nothing given goes on to install the default border.
    if (model && model == borderModel_) return;
    if (!model) {
        MVLogError("Border: no border model given; the default border is used");
        model = defaultBorderModel();
    }
    // Both tiles are resolved before anything changes: a bad name falls back to the default tile.
    auto front = borderTextureNamed(model->frontTextureName());
    auto back = borderTextureNamed(model->backTextureName());
    changeValue("borderModel", [&] {
        // The model is copied rather than moved, as the lines below still read from it. The two
        // tiles are moved out, which makes this closure good for one run only.
        borderModel_ = model;
        frontTextureName_ = model->frontTextureName();
        backTextureName_ = model->backTextureName();
        processor_->setFrontTexture(std::move(front));
        processor_->setBackTexture(std::move(back));
        // The filter setters write to the texture that processor_ holds at that moment, so the new
        // tiles have to be in place first; the other way round, the outgoing tiles would get the
        // filters.
        setFrontNearestNeighborInterpolation(model->frontNearestNeighborInterpolation());
        setBackNearestNeighborInterpolation(model->backNearestNeighborInterpolation());
    });
}

// A name that falls back to the default tile is still stored as given, so frontTextureName()
// reports what was asked for, not what is drawn. The lookup comes first because the name is moved
// away afterwards.
void QVBorderProcessor::setFrontTextureName(std::string name) {
    auto texture = borderTextureNamed(name);
    frontTextureName_ = std::move(name);
    processor_->setFrontTexture(std::move(texture));
}

void QVBorderProcessor::setBackTextureName(std::string name) {
    auto texture = borderTextureNamed(name);
    backTextureName_ = std::move(name);
    processor_->setBackTexture(std::move(texture));
}

// The flag is recorded even while there is no tile to put the filter on. The filter belongs to the
// texture, so it reaches the current tile only, not one installed later by setFrontTextureName().
void QVBorderProcessor::setFrontNearestNeighborInterpolation(bool nearest) {
    frontNearest_ = nearest;
    if (processor_->frontTexture())
        setInterpolationToTexture(nearest ? kBorderNearestFilter : kBorderLinearFilter, *processor_->frontTexture());
}

void QVBorderProcessor::setBackNearestNeighborInterpolation(bool nearest) {
    backNearest_ = nearest;
    if (processor_->backTexture())
        setInterpolationToTexture(nearest ? kBorderNearestFilter : kBorderLinearFilter, *processor_->backTexture());
}

std::shared_ptr<MVTexture> QVBorderProcessor::defaultBorderTexture() {
    return MVImageBorderProcessor::defaultBorderTexture();
}

std::shared_ptr<MVTexture> QVBorderProcessor::borderTextureNamed(const std::string& name) {
    if (name.empty()) return defaultBorderTexture();
    // Checked before the loader is asked, so a name that fails this test never reaches it.
    if (!MVImageBorderProcessor::isPlainResourceName(name)) {
        MVLogError("Border image name '%s' is not a plain file name of the bundle; the default tile is used",
                   name.c_str());
        return defaultBorderTexture();
    }
    auto image = borderImageLoader()->imageNamed(name);
    // The width test has to precede the square test, where an image of 0 x 0 would pass as square.
    // One of 256 x 128 gets past here and is turned down below.
    if (!image || image->pixelWidth() <= 0) {
        MVLogError("Border image '%s' is not in the bundle; the default tile is used", name.c_str());
        return defaultBorderTexture();
    }
    if (image->pixelWidth() != image->pixelHeight()) {
        MVLogError("Border image '%s' is %d x %d, not square; the default tile is used", name.c_str(),
                   image->pixelWidth(), image->pixelHeight());
        return defaultBorderTexture();
    }
    return MVTexture::textureWithUIImage(image);
}

void QVBorderProcessor::setInterpolationToTexture(unsigned filter, MVTexture& texture) {
    texture.setMinFilterInterpolation(filter);
    texture.setMagFilterInterpolation(filter);
}

// ---- Forwarded parameters ----

double QVBorderProcessor::opacity() const { return processor_->opacity(); }
void QVBorderProcessor::setOpacity(double opacity) {
    changeValue("opacity", [&] { processor_->setOpacity(opacity); });
}
double QVBorderProcessor::minOpacity() const { return processor_->minOpacity(); }
double QVBorderProcessor::maxOpacity() const { return processor_->maxOpacity(); }
double QVBorderProcessor::defaultOpacity() const { return processor_->defaultOpacity(); }

MVVector3 QVBorderProcessor::color() const { return processor_->color(); }
void QVBorderProcessor::setColor(MVVector3 color) {
    changeValue("color", [&] { processor_->setColor(color); });
}
MVVector3 QVBorderProcessor::minColor() const { return processor_->minColor(); }
MVVector3 QVBorderProcessor::maxColor() const { return processor_->maxColor(); }
MVVector3 QVBorderProcessor::defaultColor() const { return processor_->defaultColor(); }

double QVBorderProcessor::edge0() const { return processor_->edge0(); }
// Unlike opacity and colour, the edge values are written without changeValue, in keeping with
// their absence from the input-model keys.
void QVBorderProcessor::setEdge0(double edge0) { processor_->setEdge0(edge0); }
double QVBorderProcessor::minEdge0() const { return processor_->minEdge0(); }
double QVBorderProcessor::maxEdge0() const { return processor_->maxEdge0(); }
double QVBorderProcessor::defaultEdge0() const { return processor_->defaultEdge0(); }

double QVBorderProcessor::edge1() const { return processor_->edge1(); }
void QVBorderProcessor::setEdge1(double edge1) { processor_->setEdge1(edge1); }
double QVBorderProcessor::minEdge1() const { return processor_->minEdge1(); }
double QVBorderProcessor::maxEdge1() const { return processor_->maxEdge1(); }
double QVBorderProcessor::defaultEdge1() const { return processor_->defaultEdge1(); }

// ---- Symmetrizations and flips ----

pf::Status QVBorderProcessor::validateSymmetrization(const QVSymmetrizationType& type) {
    // A value is accepted when it is below the number of field names: with eight names, 7 passes
    // and 8 is refused. The setters and the validators in describe() share this test.
    if (type.value() < QVSymmetrizationType::fieldNames().size()) return {};
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                     "No symmetrization of value " + std::to_string(type.value()));
}

// A refused value returns before changeValue, so neither the stored type nor the effect is
// touched.
void QVBorderProcessor::setFrontSymmetrization(QVSymmetrizationType type) {
    if (auto status = validateSymmetrization(type); !status.ok()) {
        MVLogError("Border: %s; the symmetrization stays", qv_errorCauseDescription(status.error()).c_str());
        return;
    }
    changeValue("frontSymmetrization", [&] {
        frontSymmetrization_ = type;
        processor_->setFrontSymmetrization(type.value());
    });
}

void QVBorderProcessor::setBackSymmetrization(QVSymmetrizationType type) {
    if (auto status = validateSymmetrization(type); !status.ok()) {
        MVLogError("Border: %s; the symmetrization stays", qv_errorCauseDescription(status.error()).c_str());
        return;
    }
    changeValue("backSymmetrization", [&] {
        backSymmetrization_ = type;
        processor_->setBackSymmetrization(type.value());
    });
}

// The four flip setters follow one pattern: the flag is stored for the getter and passed to the
// effect within a single change, so the two agree.
void QVBorderProcessor::setFrontFlipHorizontal(bool flip) {
    changeValue("frontFlipHorizontal", [&] {
        frontFlipHorizontal_ = flip;
        processor_->setFrontFlipHorizontal(flip);
    });
}

void QVBorderProcessor::setFrontFlipVertical(bool flip) {
    changeValue("frontFlipVertical", [&] {
        frontFlipVertical_ = flip;
        processor_->setFrontFlipVertical(flip);
    });
}

void QVBorderProcessor::setBackFlipHorizontal(bool flip) {
    changeValue("backFlipHorizontal", [&] {
        backFlipHorizontal_ = flip;
        processor_->setBackFlipHorizontal(flip);
    });
}

void QVBorderProcessor::setBackFlipVertical(bool flip) {
    changeValue("backFlipVertical", [&] {
        backFlipVertical_ = flip;
        processor_->setBackFlipVertical(flip);
    });
}

void QVBorderProcessor::shuffle() {
    MVRandom random;
    updateSeedDependentPropertiesWithRandom(random);
}

void QVBorderProcessor::updateSeedDependentPropertiesWithRandom(MVRandom& random) {
    // The order of the draws fixes which look a given generator state yields, so inserting or
    // swapping one changes the result for the same seed. 0 is never drawn, and 7 passes
    // validateSymmetrization() only while the enumeration has at least eight names.
    const auto front = static_cast<std::uint64_t>(random.randomIntegerBetween(1, 7));
    const auto back = static_cast<std::uint64_t>(random.randomIntegerBetween(1, 7));
    // Each setter runs its own changeValue, so one shuffle makes six separate changes, not one.
    setFrontSymmetrization(QVSymmetrizationType(front));
    setBackSymmetrization(QVSymmetrizationType(back));
    setFrontFlipHorizontal(randomBooleanWithRandom(random));
    setFrontFlipVertical(randomBooleanWithRandom(random));
    setBackFlipHorizontal(randomBooleanWithRandom(random));
    setBackFlipVertical(randomBooleanWithRandom(random));
}

// The comparison is strict: 0.5 itself gives false and 0.51 gives true.
bool QVBorderProcessor::randomBooleanWithRandom(MVRandom& random) {
    return random.randomDouble() > 0.5;
}

void QVBorderProcessor::describe(pf::ClassDescription<QVBorderProcessor>& d) {
    using C = QVBorderProcessor;
    d.property("borderModel", &C::borderModel, &C::setBorderModel)
        .property("defaultBorderModel", &C::defaultBorderModel);
    d.property("opacity", &C::opacity, &C::setOpacity)
        .property("minOpacity", &C::minOpacity)
        .property("maxOpacity", &C::maxOpacity)
        .property("defaultOpacity", &C::defaultOpacity);
    d.property("color", &C::color, &C::setColor)
        .property("minColor", &C::minColor)
        .property("maxColor", &C::maxColor)
        .property("defaultColor", &C::defaultColor);
    d.property("edge0", &C::edge0, &C::setEdge0).property("defaultEdge0", &C::defaultEdge0);
    d.property("edge1", &C::edge1, &C::setEdge1).property("defaultEdge1", &C::defaultEdge1);
    // The validator gives a caller that goes through the key an error to read, whereas the setter
    // itself only logs. Its object argument is unused, as the test depends on the value alone.
    d.property("frontSymmetrization", &C::frontSymmetrization, &C::setFrontSymmetrization)
        .property("defaultFrontSymmetrization", &C::defaultFrontSymmetrization)
        .template validator<QVSymmetrizationType>(
            "frontSymmetrization", [](const C&, const QVSymmetrizationType& t) { return C::validateSymmetrization(t); });
    d.property("backSymmetrization", &C::backSymmetrization, &C::setBackSymmetrization)
        .property("defaultBackSymmetrization", &C::defaultBackSymmetrization)
        .template validator<QVSymmetrizationType>(
            "backSymmetrization", [](const C&, const QVSymmetrizationType& t) { return C::validateSymmetrization(t); });
    d.property("frontFlipHorizontal", &C::frontFlipHorizontal, &C::setFrontFlipHorizontal)
        .property("defaultFrontFlipHorizontal", &C::defaultFrontFlipHorizontal);
    d.property("frontFlipVertical", &C::frontFlipVertical, &C::setFrontFlipVertical)
        .property("defaultFrontFlipVertical", &C::defaultFrontFlipVertical);
    d.property("backFlipHorizontal", &C::backFlipHorizontal, &C::setBackFlipHorizontal)
        .property("defaultBackFlipHorizontal", &C::defaultBackFlipHorizontal);
    d.property("backFlipVertical", &C::backFlipVertical, &C::setBackFlipVertical)
        .property("defaultBackFlipVertical", &C::defaultBackFlipVertical);
}
