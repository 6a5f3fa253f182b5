/*
 * Draws round dabs that are weakened by differences in an input image. For each dab, drawRects
 * writes five sampling points to the program and then issues a draw call of its own. Sigma and the
 * input image can change between dabs, as their setters pass the new state on to the program and
 * the drawer if these exist. While no input image is set, a default made on demand takes its
 * place.
 */
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrushFsh.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrushVsh.h"
#include "MVKit/MVAssert.h"

// A single texel reads the same at every coordinate, so with this image a dab meets no differences
// that could hold it back.
std::shared_ptr<MVTexture> MVCreateDefaultEdgeAvoidingInputTexture() {
    return MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(0, 0, 0, 0)));
}

std::shared_ptr<MVProgram> MVEdgeAvoidingBrush::createProgram() {
    return MVProgram::programWithSources(MVEdgeAvoidingBrushVsh::source(), MVEdgeAvoidingBrushFsh::source());
}

// The tip texture and the program have to exist before the drawer is made. The input image need
// not be set, since inputTexture() falls back to the default.
std::shared_ptr<MVRectDrawer> MVEdgeAvoidingBrush::createDrawer() {
    MVAssert(texture());
    MVAssert(program());
    MVAssert(inputTexture());
    return MVRectDrawer::drawerWithProgram(program(), texture(),
                                           {{MVEdgeAvoidingBrushFsh::inputImage(), inputTexture()}});
}

void MVEdgeAvoidingBrush::updateProgramForCurrentProperties() {
    // Mode, flow, opacity and intensity under the round brush's names, then the tolerance.
    MVRoundBrush::updateProgramForCurrentProperties();
    if (program())
        program()->setObjectForKeyedSubscript(pf::Value(mappedSigma(sigma())), MVEdgeAvoidingBrushFsh::sigma());
}

// Squaring makes the tolerance grow slowly at the low end: 0.01 gives 0.005, 0.5 gives 12.5 and 1
// gives 50.
double MVEdgeAvoidingBrush::mappedSigma(double sigma) {
    MVParameterAssert(sigma >= 0 && sigma <= 1);
    return 50 * sigma * sigma;
}

void MVEdgeAvoidingBrush::setSigma(double value) {
    changeValue("sigma", [&] { _verifyAndSetSigma(value); });
    updateProgramForCurrentProperties();
}

void MVEdgeAvoidingBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                                    const MVRotatedRects& sourceRects) {
    MVAssert(targetRects.size() == sourceRects.size());
    // A pass never samples the texture it draws into.
    MVParameterAssert(std::dynamic_pointer_cast<MVTexture>(fbo->attachment()) != inputTexture(),
                      "The input image cannot be painted into");
    const cv::Size2d size = fbo->size();
    // The sampling points are uniforms and hold one set of values per draw call; batching the
    // rectangles would give all dabs the same points.
    fbo->bindAndDraw([&] {
        for (std::size_t i = 0; i < targetRects.size(); ++i) {
            updateSamplingPointsForRect(*targetRects[i], size);
            drawer()->drawRotatedRectInFramebufferWithSize(targetRects[i], size, sourceRects[i]);
        }
    });
}

// Only the rectangle's origin and size count, not its rotation. Dividing by the framebuffer size
// puts the points in the unit square in which the input image is read. A 100×50 dab with origin
// (200, 100) in a 1000×500 framebuffer has its centre at (250, 125), which becomes (0.25, 0.25);
// its offsets are 2 and 1 pixels, so the next point, (248, 124), becomes (0.248, 0.248). A dab
// centred beyond the border gives points outside 0 to 1, which are passed on unclamped.
void MVEdgeAvoidingBrush::updateSamplingPointsForRect(const MVRotatedRect& rect, cv::Size2d size) {
    const pf::Rect& r = rect.rect();
    const double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
    const double dx = r.size.width / 50, dy = r.size.height / 50;
    const double points[5][2] = {
        {cx, cy}, {cx - dx, cy - dy}, {cx - dx, cy + dy}, {cx + dx, cy - dy}, {cx + dx, cy + dy}};
    // Name k receives row k of the points, the centre first, so both arrays must keep the same
    // order.
    const char* names[5] = {MVEdgeAvoidingBrushFsh::samplePoint0(), MVEdgeAvoidingBrushFsh::samplePoint1(),
                            MVEdgeAvoidingBrushFsh::samplePoint2(), MVEdgeAvoidingBrushFsh::samplePoint3(),
                            MVEdgeAvoidingBrushFsh::samplePoint4()};
    for (int k = 0; k < 5; ++k) {
        const MVVector2 point{static_cast<float>(points[k][0] / size.width),
                              static_cast<float>(points[k][1] / size.height)};
        program()->setObjectForKeyedSubscript(pf::Value::fromStruct(point), names[k]);
    }
}

std::vector<std::string> MVEdgeAvoidingBrush::adjustableProperties() const {
    auto properties = MVRoundBrush::adjustableProperties();
    properties.push_back("sigma");
    return properties;
}

std::shared_ptr<MVTexture> MVEdgeAvoidingBrush::inputTexture() const {
    return inputTexture_ ? inputTexture_ : defaultInputTexture();
}

// An existing drawer still holds the texture it was given before, so the new one is handed over
// here; without a drawer, createDrawer picks up the stored image later. Null brings back the
// default.
void MVEdgeAvoidingBrush::setInputTexture(std::shared_ptr<MVTexture> texture) {
    inputTexture_ = std::move(texture);
    if (drawer()) drawer()->setAuxiliaryTexture(inputTexture(), MVEdgeAvoidingBrushFsh::inputImage());
    updateProgramForCurrentProperties();
}

// Built at the first request, also from const getters, which is why the member is mutable. A
// default set beforehand is kept; after a null one the next request builds a new texture.
const std::shared_ptr<MVTexture>& MVEdgeAvoidingBrush::defaultInputTexture() const {
    if (!defaultInputTexture_) defaultInputTexture_ = MVCreateDefaultEdgeAvoidingInputTexture();
    return defaultInputTexture_;
}
