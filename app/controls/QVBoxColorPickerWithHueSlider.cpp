/*
 * Keeps the box texture, the hue strip and the marker colours in step with the two unit positions
 * held by the base class. A position setter stores the value through the base, then recolours the
 * markers; a slider change also marks the texture stale and asks for a redraw, and the draw
 * callback refills the texture just before drawing it. Colours set by code run the other way:
 * setColor turns them into positions, or parks them in colorToSet_ until layout has given the
 * slider a frame.
 */
#include "app/controls/QVBoxColorPickerWithHueSlider.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/Transaction.h"
#include "platform/ui/widgets/ImageView.h"

std::shared_ptr<QVBoxColorPickerWithHueSlider> QVBoxColorPickerWithHueSlider::make(
    const pf::Rect& frame, std::shared_ptr<MVGLContext> context) {
    MVParameterAssert(context);
    auto box = MVEAGLView::make(pf::Rect::zero(), std::move(context), pf::Screen::mainScreen()->nativeScale());
    auto slider = std::make_shared<pf::ImageView>(pf::Rect::zero());
    auto picker = create<QVBoxColorPickerWithHueSlider>(frame, std::move(box), std::move(slider));
    // The delegate needs a shared pointer to the finished picker, so it is set here and not in the
    // constructor. create has already run the base setup by then, and the step below asks for a
    // display with the delegate in place.
    picker->glBox_->setDelegate(picker);
    picker->setupBoxColorPickerWithHueSlider();
    return picker;
}

std::shared_ptr<QVBoxColorPickerWithHueSlider> QVBoxColorPickerWithHueSlider::make(const pf::Rect& frame) {
    return make(frame, MVGLContext::currentContext());
}

// The base is initialised before the members, so it copies both pointers before they are moved
// from. glBox_ and imageSlider_ name the same views as the base's box and slider, but keep their
// concrete types.
QVBoxColorPickerWithHueSlider::QVBoxColorPickerWithHueSlider(const pf::Rect& frame, std::shared_ptr<MVEAGLView> box,
                                                             std::shared_ptr<pf::ImageView> slider)
    : QVBoxColorPicker(frame, box, slider), glBox_(std::move(box)), imageSlider_(std::move(slider)) {}

void QVBoxColorPickerWithHueSlider::setupBoxColorPickerWithHueSlider() {
    updateSlider();
    glBox_->setNeedsDisplay();
}

bool QVBoxColorPickerWithHueSlider::isReady() const {
    return !imageSlider_->frame().isEmpty();
}

// Once ready, the hue comes from the slider position through the inset mapping. Before that it is
// read from the waiting colour, or is 0 when none waits; saturation and brightness choose their
// source in the same way.
double QVBoxColorPickerWithHueSlider::hue() const {
    if (isReady()) return sliderValueFromPosition(sliderPosition());
    return colorToSet_ ? mv_mvVectorHSVA(*colorToSet_).x : 0;
}

double QVBoxColorPickerWithHueSlider::saturation() const {
    if (isReady()) return boxPosition().x;
    return colorToSet_ ? mv_mvVectorHSVA(*colorToSet_).y : 0;
}

double QVBoxColorPickerWithHueSlider::brightness() const {
    // Box positions grow downwards while brightness grows upwards: y = 0.25 gives brightness 0.75.
    if (isReady()) return 1 - boxPosition().y;
    return colorToSet_ ? mv_mvVectorHSVA(*colorToSet_).z : 0;
}

bool QVBoxColorPickerWithHueSlider::currentColorSimilarToColor(const pf::Color& other) const {
    const MVVector4 a = mv_mvVector(color()), b = mv_mvVector(other);
    const float ca[4] = {a.x, a.y, a.z, a.w}, cb[4] = {b.x, b.y, b.z, b.w};
    // Rounding to 8 bits absorbs small conversion errors: 0.5 and 0.501 both round to 128 and
    // match, while 0.498 rounds to 127 and differs.
    for (int i = 0; i < 4; ++i)
        if (std::lround(double(ca[i]) * 255) != std::lround(double(cb[i]) * 255)) return false;
    return true;
}

void QVBoxColorPickerWithHueSlider::setColor(const pf::Color& newColor, bool animated) {
    // A colour with a component that is not a number is refused: the picker keeps its colour.
    if (std::isnan(newColor.red) || std::isnan(newColor.green) || std::isnan(newColor.blue) ||
        std::isnan(newColor.alpha))
        return;
    if (!isReady()) {
        colorToSet_ = newColor;
        return;
    }
    // The same colour keeps the positions: a grey set again keeps the hue where the user left it.
    if (currentColorSimilarToColor(newColor)) return;
    // The previous flag is restored at the end, so a call made from within a setup does not switch
    // that setup's silence off early.
    const bool wasDuringSetup = duringSetup();
    setDuringSetup(true);
    const MVVector4 hsva = mv_mvVectorHSVA(newColor);
    setSliderPosition(sliderPositionFromValue(hsva.x), animated);
    // Saturation 0.25 with brightness 0.75 puts the marker at (0.25, 0.25), the inverse of what
    // saturation() and brightness() read back.
    setBoxPosition({hsva.y, 1 - double(hsva.z)}, animated);
    setDuringSetup(wasDuringSetup);
}

void QVBoxColorPickerWithHueSlider::layoutSubviews() {
    // The first pass gives the slider its size, from which updateSlider takes the strip's length;
    // the second pass lays out with the strip in place.
    QVBoxColorPicker::layoutSubviews();
    updateSlider();
    QVBoxColorPicker::layoutSubviews();
    if (colorToSet_) {
        const pf::Color pending = *colorToSet_;
        // With the slider framed, setColor compares against the positions and not against the
        // waiting colour, so the value still held in colorToSet_ does not make it return early. It
        // is cleared only afterwards.
        setColor(pending, false);
        colorToSet_.reset();
    }
}

// The texture depends on the hue alone, so moving within the box refreshes just the markers.
void QVBoxColorPickerWithHueSlider::setBoxPosition(pf::Point position, bool animated) {
    QVBoxColorPicker::setBoxPosition(position, animated);
    updateMarkers(animated);
}

void QVBoxColorPickerWithHueSlider::setSliderPosition(double position, bool animated) {
    QVBoxColorPicker::setSliderPosition(position, animated);
    updateMarkers(animated);
    // The texture is not refilled here but in the next draw, so several slider moves between two
    // draws cost one refill.
    shouldUpdateBox_ = true;
    glBox_->setNeedsDisplay();
}

void QVBoxColorPickerWithHueSlider::updateMarkers(bool animated) {
    pf::Transaction::begin();
    // Layer property changes animate implicitly; disabling actions makes the recolouring immediate
    // when the move is not animated.
    pf::Transaction::setDisableActions(!animated);
    const double h = hue(), b = brightness();
    // The border turns from black to white as the colour darkens, so that it stays visible:
    // brightness 1/3 or more gives 0, 0.2 gives 0.4 and 0 gives 1.
    const double white = std::max(1 - 3 * b, 0.0);
    const pf::Color border = pf::Color::grey(white, boxMarkerBorderOpacity());
    if (boxTipMarker()) {
        boxTipMarker()->setBackgroundColor(color());
        boxTipMarker()->setBorderColor(border);
    }
    // The slider shows pure hues, so its tip ignores the box's saturation and brightness.
    if (sliderTipMarker()) sliderTipMarker()->setBackgroundColor(pf::Color::fromHSB(h, 1, 1, 1));
    if (boxMarker()) boxMarker()->setBorderColor(border);
    pf::Transaction::commit();
}

void QVBoxColorPickerWithHueSlider::eaglViewDrawInRect(MVEAGLView& view, const pf::Rect&) {
    const auto& context = view.context();
    if (!context) return;
    // Texture and drawer are made on the first draw that has a context and then reused; the drawer
    // is bound to this texture, so the two are created together.
    if (!boxTexture_) {
        boxTexture_ = MVTexture::byteRGBATextureWithSize({double(BoxTextureSide), double(BoxTextureSide)});
        boxDrawer_ = MVRectDrawer::drawerWithSourceTexture(boxTexture_);
    }
    updateBox();
    const pf::Size size = view.bounds().size;
    const double scale = view.contentScaleFactor();
    // The framebuffer is measured in pixels: a view of 100 x 50 points at scale 2 is a target of
    // 200 x 100.
    const cv::Size2d target{size.width * scale, size.height * scale};
    const cv::Size2d source = boxTexture_->size();
    // The drawer's render state switches blending, culling and depth off and binding the view's
    // framebuffer resets the scissor; the context's state is put back afterwards.
    context->executeAndPreserveState([&](MVGLContext& c) {
        c.setRenderingToScreen(true);
        boxDrawer_->drawRectInFramebufferWithSize({0, 0, target.width, target.height}, target,
                                                  {0, 0, source.width, source.height});
    });
}

void QVBoxColorPickerWithHueSlider::updateBox() {
    // Without a texture the flag stays set, so the refill still happens once the first draw has
    // made one.
    if (!shouldUpdateBox_ || !boxTexture_) return;
    shouldUpdateBox_ = false;
    const double h = hue();
    boxTexture_->mappedImageForWriting([h](cv::Mat* mapped, bool) {
        // Both sides must exceed 1 because the samples are spaced by dividing by rows - 1 and cols
        // - 1. With 30 columns, column 0 has saturation 0 and column 29 exactly 1, so the edges
        // reach the full range.
        MVParameterAssert(mapped->rows > 1);
        MVParameterAssert(mapped->cols > 1);
        const int rows = mapped->rows, cols = mapped->cols;
        // Row 0 is drawn along the top of the box, where brightness is 1.
        for (int r = 0; r < rows; ++r) {
            const double b = 1 - double(r) / (rows - 1);
            auto* row = mapped->ptr<cv::Vec4b>(r);
            for (int c = 0; c < cols; ++c) row[c] = mv_cvVector(pf::Color::fromHSB(h, double(c) / (cols - 1), b, 1));
        }
    });
}

void QVBoxColorPickerWithHueSlider::updateSlider() {
    const pf::Size bounds = imageSlider_->bounds().size;
    // A square slider counts as horizontal.
    const bool horizontal = bounds.width >= bounds.height;
    const double length = std::max(bounds.width, bounds.height);
    // The picker's scale (the screen's): an image view takes the scale of the image it shows.
    const int samples = static_cast<int>(length * contentScaleFactor());
    // A slider without size, as before its first layout, yields no samples and keeps the image it
    // has.
    if (samples < 1) return;
    // The strip is made at scale 1, one pixel per sample: a strip of as many pixels is current.
    if (const auto& shown = imageSlider_->image()) {
        const cv::Mat& mat = shown->mat();
        if ((horizontal ? mat.cols : mat.rows) == samples && (horizontal ? mat.rows : mat.cols) == 1) return;
    }
    cv::Mat strip(1, samples, CV_8UC4);
    auto* pixels = strip.ptr<cv::Vec4b>(0);
    for (int k = 0; k < samples; ++k) {
        // A slider 200 points long at scale 2 has 400 samples, with positions from 0 at k = 0 to 1
        // at k = 399. A single sample takes position 0, which avoids dividing by zero.
        const double position = samples > 1 ? double(k) / (samples - 1) : 0;
        pixels[k] = mv_cvVector(pf::Color::fromHSB(sliderValueFromPosition(position), 1, 1, 1));
    }
    // A vertical slider needs the row as a column, with the first sample at the top.
    if (!horizontal) cv::transpose(strip, strip);
    imageSlider_->setImage(MVImage::imageWithMat(strip, false)->UIImage());
}
