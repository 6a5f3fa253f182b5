/*
 * Tilts, rotates and distorts a picture, then scales and centres the result in the frame. Angle
 * and mode setters rebuild a chain of derived values: the two matrices, then the scale, the
 * translation and the outline, each computed from the ones before. A distortion change updates
 * shader uniforms alone. In drawing, scale and translation travel in the source rect while the
 * matrix and the distortion are uniforms; transformedPoint() computes the same kind of mapping on
 * the CPU, from a frame point to a texture point.
 */
#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVEngine/processors/retouch/MVPerspectiveProcessorFsh.h"
#include "MVKit/MVAssert.h"
#include "platform/runtime/Boxing.h"
#include "platform/runtime/RuntimeError.h"

namespace {

// A 3 x 3 matrix written by rows, stored column-major as the GPU takes it.
glm::mat3 byRows(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    // The glm constructor takes its values column by column, so the first column is a, d, g.
    return glm::mat3(a, d, g, b, e, h, c, f, i);
}

// Angles are in radians. Applied to (x, y, 1) this gives z = n·y + c, and the later division by z
// is what makes the tilt a perspective.
glm::mat3 rotationX(double angle) {
    const auto c = static_cast<float>(std::cos(angle)), n = static_cast<float>(std::sin(angle));
    return byRows(1, 0, 0, 0, c, -n, 0, n, c);
}

// Here z becomes c − n·x, so the picture recedes along x.
glm::mat3 rotationY(double angle) {
    const auto c = static_cast<float>(std::cos(angle)), n = static_cast<float>(std::sin(angle));
    return byRows(c, 0, n, 0, 1, 0, -n, 0, c);
}

// The last row keeps z at 1, so a pure rotation brings in no perspective.
glm::mat3 rotationZ(double angle) {
    const auto c = static_cast<float>(std::cos(angle)), n = static_cast<float>(std::sin(angle));
    return byRows(c, -n, 0, n, c, 0, 0, 0, 1);
}

// Called in the initializer list, so that null textures are refused before the base class is
// constructed with them.
std::shared_ptr<MVTexture> checkedInput(std::shared_ptr<MVTexture> input, const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(input);
    MVParameterAssert(output);
    return input;
}

const char* const kFillMessage = "MVPerspectiveProcessorScaleModeFill currently supports rotation only";

}  // namespace

MVPerspectiveProcessor::MVPerspectiveProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVPerspectiveProcessorFsh::source(),
                              checkedInput(std::move(input), output), output) {
    // Fills in the values derived from the matrices, so that drawing and point queries work before
    // any setter is called.
    updateModel();
    setupDrawerUniforms();
}

// --- Parameters.

bool MVPerspectiveProcessor::fillModeAllows(std::uint64_t scaleMode, double horizontal, double vertical,
                                            double distortion) {
    // Rotation is not asked for because it is allowed in both modes. The other three have to be
    // exactly 0 in Fill mode.
    return scaleMode != MVPerspectiveProcessorScaleModeFill || (!horizontal && !vertical && !distortion);
}

void MVPerspectiveProcessor::assertFillModeAllows(std::uint64_t scaleMode, double horizontal, double vertical,
                                                  double distortion) const {
    MVAssert(fillModeAllows(scaleMode, horizontal, vertical, distortion), "%s", kFillMessage);
}

void MVPerspectiveProcessor::setHorizontal(double value) {
    // The range and the mode are checked with the new value before anything is stored, so a
    // refused value leaves the object as it was. The setters for vertical and distortion follow
    // the same pattern.
    _verifyHorizontal(value);
    assertFillModeAllows(scaleMode_, value, vertical(), distortion());
    changeValue("horizontal", [&] {
        _verifyAndSetHorizontal(value);
        updateModel();
    });
}

void MVPerspectiveProcessor::setVertical(double value) {
    _verifyVertical(value);
    assertFillModeAllows(scaleMode_, horizontal(), value, distortion());
    changeValue("vertical", [&] {
        _verifyAndSetVertical(value);
        updateModel();
    });
}

void MVPerspectiveProcessor::setRotationAngle(double value) {
    // No mode check is needed, since Fill mode accepts any rotation that is in range.
    _verifyRotationAngle(value);
    changeValue("rotationAngle", [&] {
        _verifyAndSetRotationAngle(value);
        updateModel();
    });
}

void MVPerspectiveProcessor::setDistortion(double value) {
    _verifyDistortion(value);
    // Checked here too, although distortion leaves the outline alone: stored in Fill mode it would
    // make every later setter fail.
    assertFillModeAllows(scaleMode_, horizontal(), vertical(), value);
    changeValue("distortion", [&] {
        _verifyAndSetDistortion(value);
        // The matrices, scale and translation do not depend on distortion, so updateModel() is not
        // needed.
        updateDistortionUniforms();
    });
}

void MVPerspectiveProcessor::setScaleMode(std::uint64_t scaleMode) {
    // Tests the new mode against the stored values: switching to Fill while a tilt is set is
    // refused before the mode changes.
    assertFillModeAllows(scaleMode, horizontal(), vertical(), distortion());
    changeValue("scaleMode", [&] {
        scaleMode_ = scaleMode;
        updateModel();
    });
}

// Looks just at the combination of values and changes nothing. Four values that are fine one by
// one can still be refused together, such as Fill with a tilt.
pf::Status MVPerspectiveProcessor::checkStoredInputModel(const pf::Dictionary& model) const {
    const auto scaleMode = pf::Boxing<std::uint64_t>::unbox(model.get(pf::Value("scaleMode")));
    const auto horizontal = pf::Boxing<double>::unbox(model.get(pf::Value("horizontal")));
    const auto vertical = pf::Boxing<double>::unbox(model.get(pf::Value("vertical")));
    const auto distortion = pf::Boxing<double>::unbox(model.get(pf::Value("distortion")));
    if (!scaleMode || !horizontal || !vertical || !distortion) return {};  // each key's own check says why
    if (!fillModeAllows(*scaleMode, *horizontal, *vertical, *distortion))
        return pf::Error("com.quarvel.MVEngine", 1,
                         "the stored perspective fills the frame while it tilts or distorts, which only a rotation can");
    return {};
}

// Validates the whole model before the first write, so a returned error means that no property was
// changed.
pf::Status MVPerspectiveProcessor::applyInputModel(const pf::Dictionary& model) {
    const MVKeySet& keys = *inputModelPropertyKeys();
    // Equal counts, together with each expected key being found below, mean that the model has no
    // unknown key.
    if (model.size() != keys.size())
        return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue,
                                "A perspective input model holds exactly scaleMode, horizontal, vertical, "
                                "rotationAngle and distortion");
    for (const std::string& key : keys) {
        const pf::Value* value = model.find(pf::Value(key));
        if (!value)
            return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue,
                                    "The perspective input model has no value for " + key);
        if (auto status = validateValueForKey(*value, key); !status.ok()) return status;
    }
    const auto scaleMode = pf::Boxing<std::uint64_t>::unbox(model.get(pf::Value("scaleMode")));
    if (!scaleMode)
        return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, "The perspective scale mode is not a mode");
    double values[4];
    const char* numbers[4] = {"horizontal", "vertical", "rotationAngle", "distortion"};
    for (int i = 0; i < 4; ++i) {
        const auto number = pf::Boxing<double>::unbox(model.get(pf::Value(numbers[i])));
        if (!number)
            return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue,
                                    std::string("The perspective ") + numbers[i] + " is not a number");
        values[i] = *number;
    }
    // Indices follow the names above, so 0, 1 and 3 are horizontal, vertical and distortion; the
    // rotation at index 2 is free in either mode.
    if (!fillModeAllows(*scaleMode, values[0], values[1], values[3]))
        return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, kFillMessage);

    // Every value is known to fit now; Fit mode while they change keeps each step valid.
    changeValue("scaleMode", [&] { scaleMode_ = MVPerspectiveProcessorScaleModeFit; });
    // Storing the mode directly left the derived values as they were; this setter's updateModel()
    // begins to bring them up to date. Were Fill still stored, a tilt other than 0 would fail the
    // assertion here.
    setHorizontal(values[0]);
    setVertical(values[1]);
    setRotationAngle(values[2]);
    setDistortion(values[3]);
    // Comes last because Fill is checked against the stored tilts and distortion, which have their
    // final values only now.
    setScaleMode(*scaleMode);
    return {};
}

// Turns a refusal into an assertion; applyInputModel() is the form that returns the error.
void MVPerspectiveProcessor::setInputModel(const pf::Dictionary& model) {
    const pf::Status status = applyInputModel(model);
    MVParameterAssert(status.ok(), "Cannot set the input model of %s: %s", className().c_str(),
                      status.error().localizedDescription().c_str());
}

// --- The model.

MVVector2 MVPerspectiveProcessor::aspectFactor() const {
    const cv::Size2d size = inputSize();
    // The longer side becomes 1: a 4000 × 3000 input gives {1, 0.75}.
    const double longer = std::max(size.width, size.height);
    return {static_cast<float>(size.width / longer), static_cast<float>(size.height / longer)};
}

// Vectors are multiplied on the right, so the last factor applies first. The rotation is wrapped
// in scaling and unscaling to act in pixel proportions; in the square −1 to 1 space it would skew
// a picture that is not square. For 200 × 100 and a quarter turn, (1, 0) becomes (200, 0), then
// (0, −200), then (0, −2).
glm::mat3 MVPerspectiveProcessor::matrixForAngles(double horizontal, double vertical, double rotationAngle,
                                                  cv::Size2d size, bool inverse) {
    const glm::mat3 scaling =
        byRows(static_cast<float>(size.width), 0, 0, 0, static_cast<float>(size.height), 0, 0, 0, 1);
    const glm::mat3 unscaling =
        byRows(static_cast<float>(1.0 / size.width), 0, 0, 0, static_cast<float>(1.0 / size.height), 0, 0, 0, 1);
    glm::mat3 m(1.0f);
    if (!inverse) {
        m = m * rotationY(horizontal);
        m = m * rotationX(vertical);
        m = m * unscaling;
        m = m * rotationZ(-rotationAngle);
        m = m * scaling;
    } else {
        // The same factors in reverse order with negated angles, which is the exact inverse in
        // algebra, so no numerical inversion is needed. A change to one branch has to be mirrored
        // in the other.
        m = m * unscaling;
        m = m * rotationZ(rotationAngle);
        m = m * scaling;
        m = m * rotationX(-vertical);
        m = m * rotationY(-horizontal);
    }
    return m;
}

glm::mat3 MVPerspectiveProcessor::matrixForCurrentProperties() const {
    return matrixForAngles(horizontal(), vertical(), rotationAngle(), inputSize(), false);
}

glm::mat3 MVPerspectiveProcessor::inverseMatrixForCurrentProperties() const {
    return matrixForAngles(horizontal(), vertical(), rotationAngle(), inputSize(), true);
}

void MVPerspectiveProcessor::setMatrix(const glm::mat3& matrix) {
    // Skips the upload when the bits are equal. The flag makes the first matrix go up even if it
    // equals the member's initial value.
    if (matrixUploaded_ && std::memcmp(&matrix, &matrix_, sizeof(glm::mat3)) == 0) return;
    matrix_ = matrix;
    matrixUploaded_ = true;
    setObjectForKeyedSubscript(valueWithGLKMatrix3(matrix_), MVPerspectiveProcessorFsh::perspective());
}

// Sends the input's corners through the inverse matrix to find where they land in the frame.
// Coordinates run from −1 to 1 until the last step maps them to 0 to 1; the translation is in
// those final units, hence its factor of 2.
MVTrapezoid2 MVPerspectiveProcessor::trapezoidForScale(double scale, cv::Point2d translation) const {
    static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    MVTrapezoid2 trapezoid;
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p = inverseMatrix_ * glm::vec3(kCorners[i][0], kCorners[i][1], 1.0f);
        const double x = (scale * (p.x / p.z) - 2 * translation.x) * 0.5 + 0.5;
        const double y = (scale * (p.y / p.z) - 2 * translation.y) * 0.5 + 0.5;
        trapezoid.corners[i] = {static_cast<float>(x), static_cast<float>(y)};
    }
    return trapezoid;
}

pf::Rect MVPerspectiveProcessor::boundingRectForTrapezoid(const MVTrapezoid2& trapezoid) {
    // Starting from a real corner makes the result independent of the order of the corners.
    double minX = trapezoid.corners[0].x, maxX = minX, minY = trapezoid.corners[0].y, maxY = minY;
    for (const MVVector2& c : trapezoid.corners) {
        minX = std::min<double>(minX, c.x);
        maxX = std::max<double>(maxX, c.x);
        minY = std::min<double>(minY, c.y);
        maxY = std::max<double>(maxY, c.y);
    }
    return pf::Rect::make(minX, minY, maxX - minX, maxY - minY);
}

double MVPerspectiveProcessor::scaleForCurrentMatrix() const {
    assertFillModeAllows(scaleMode_, horizontal(), vertical(), distortion());
    // Measured at scale 1 without translation, so the stored scale_ and translation_ have no
    // influence. A square turned by 45° has bounds of about 1.414: Fit shrinks it by 0.707 so that
    // it fits, and Fill enlarges it by 1.414 so that it covers the frame.
    const pf::Rect bounds = boundingRectForTrapezoid(trapezoidForScale(1, {0, 0}));
    const double longer = std::max(bounds.size.width, bounds.size.height);
    return scaleMode_ == MVPerspectiveProcessorScaleModeFill ? longer : 1 / longer;
}

cv::Point2d MVPerspectiveProcessor::translationForCurrentMatrixAndScale() const {
    const pf::Rect bounds = boundingRectForTrapezoid(trapezoidForScale(scale_, {0, 0}));
    // The offset of the outline's centre from the frame's centre. Bounds from 0.1 to 1.1 give 0.1,
    // and subtracting that moves them to 0 to 1.
    return {bounds.origin.x + bounds.size.width / 2 - 0.5, bounds.origin.y + bounds.size.height / 2 - 0.5};
}

// The order is fixed: the scale reads the inverse matrix, the translation reads the new scale, and
// the outline reads both.
void MVPerspectiveProcessor::updateModel() {
    setMatrix(matrixForCurrentProperties());
    setInverseMatrix(inverseMatrixForCurrentProperties());
    scale_ = scaleForCurrentMatrix();
    translation_ = translationForCurrentMatrixAndScale();
    setTrapezoid(trapezoidForScale(scale_, translation_));
}

double MVPerspectiveProcessor::mappedDistortion() const {
    const double d = distortion();
    // Positive values count double: 0.4 becomes 0.8, while −0.4 stays. The two halves meet at 0.
    return d < 0 ? d : 2 * d;
}

MVVector2 MVPerspectiveProcessor::scaleCompensationForCurrentDistortion() const {
    const MVVector2 aspect = aspectFactor();
    const float cx = aspect.x / 2, cy = aspect.y / 2;
    // The distortion factor at a corner of the picture, and both returned components equal it. For
    // aspect {1, 0.75} the squared radius is 0.25 + 0.140625 = 0.390625, so a distortion of 0.4
    // gives 1 + 0.8 × 0.390625 = 1.3125. Dividing by it keeps the corners in place.
    const auto e = static_cast<float>(1 + mappedDistortion() * (double(cx) * cx + double(cy) * cy));
    return {cx * e / (aspect.x / 2), cy * e / (aspect.y / 2)};
}

pf::Point MVPerspectiveProcessor::transformedPoint(pf::Point a) const {
    // Undoes the translation and scale of trapezoidForScale(), then the matrix leads from the
    // frame back to the input.
    const auto px = static_cast<float>(((a.x + translation_.x) * 2 - 1) / scale_);
    const auto py = static_cast<float>(((a.y + translation_.y) * 2 - 1) / scale_);
    const glm::vec3 q = matrix_ * glm::vec3(px, py, 1.0f);
    const MVVector2 aspect = aspectFactor();
    // Halved aspect units put the centre at 0 and make the radius the same in both directions, so
    // the distortion is round in pixels.
    const float ux = q.x / q.z * aspect.x / 2, uy = q.y / q.z * aspect.y / 2;
    const auto k = static_cast<float>(1 + mappedDistortion() * (double(ux) * ux + double(uy) * uy));
    const MVVector2 comp = scaleCompensationForCurrentDistortion();
    return {ux * k / (comp.x * aspect.x) + 0.5, uy * k / (comp.y * aspect.y) + 0.5};
}

bool MVPerspectiveProcessor::pointInTexture(pf::Point point) const {
    const pf::Point p = transformedPoint(point);
    // Points exactly on the edge count as inside.
    return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1;
}

void MVPerspectiveProcessor::setupDrawerUniforms() {
    // The aspect follows from the input's size, so the setters do not send it again.
    setObjectForKeyedSubscript(valueWithMVVector2(aspectFactor()), MVPerspectiveProcessorFsh::aspectFactor());
    setObjectForKeyedSubscript(valueWithMVVector2(scaleCompensationForCurrentDistortion()),
                               MVPerspectiveProcessorFsh::distortionScaleCompensation());
}

void MVPerspectiveProcessor::updateDistortionUniforms() {
    setObjectForKeyedSubscript(pf::Value(mappedDistortion()), MVPerspectiveProcessorFsh::distortion());
    setObjectForKeyedSubscript(valueWithMVVector2(scaleCompensationForCurrentDistortion()),
                               MVPerspectiveProcessorFsh::distortionScaleCompensation());
}

// --- Drawing.

cv::Rect2d MVPerspectiveProcessor::sourceRectForSourceTextureSize(cv::Size2d size) const {
    const double s = scale_;
    // The input's rect enlarged by 1 / s about its centre and shifted by the translation. A width
    // of 1000 with s = 0.5 and no translation gives x from −500 to 1500, so the rect can reach
    // beyond the input.
    return {size.width * (translation_.x / s + 0.5) - size.width / s * 0.5,
            size.height * (translation_.y / s + 0.5) - size.height / s * 0.5, size.width / s, size.height / s};
}

cv::Rect2d MVPerspectiveProcessor::sourceRectForFramebufferSize(cv::Size2d, const cv::Rect2d&,
                                                                cv::Size2d sourceTextureSize) const {
    // The framebuffer's size and output rect do not matter, because the mapping is relative to the
    // source.
    return sourceRectForSourceTextureSize(sourceTextureSize);
}

void MVPerspectiveProcessor::drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) {
    const cv::Size2d target = placement->targetFbo()->size();
    drawer()->drawRect(cv::Rect2d(0, 0, target.width, target.height), placement->targetFbo(),
                       sourceRectForSourceTextureSize(inputSize()));
}
