#include "app/foundation/views/QVViewUtilities.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/render/Transaction.h"

namespace {
void run(const std::function<void()>& block) {
    if (block) block();
}
}  // namespace

void qv_verticalRegular(const pf::TraitCollection& traits, const std::function<void()>& regular,
                        const std::function<void()>& compact) {
    run(traits.verticalSizeClass == pf::UserInterfaceSizeClass::Compact ? compact : regular);
}

void qv_horizontalRegular(const pf::TraitCollection& traits, const std::function<void()>& regular,
                          const std::function<void()>& compact) {
    run(traits.horizontalSizeClass == pf::UserInterfaceSizeClass::Compact ? compact : regular);
}

void qv_phoneIdiom(const pf::TraitCollection& traits, const std::function<void()>& phone,
                   const std::function<void()>& pad) {
    if (traits.idiom == pf::UserInterfaceIdiom::Phone) run(phone);
    if (traits.idiom == pf::UserInterfaceIdiom::Pad) run(pad);
}

void qv_performWithoutAnimation(const std::function<void()>& block) {
    MVParameterAssert(static_cast<bool>(block));
    pf::Transaction::begin();
    pf::Transaction::setDisableActions(true);
    block();
    pf::Transaction::commit();
}

void qv_hideAllSubviewsExcept(pf::View& view, const pf::View& shown) {
    const auto& subviews = view.subviews();
    MVParameterAssert(std::any_of(subviews.begin(), subviews.end(), [&](const auto& s) { return s.get() == &shown; }),
                      "Given view must be a subview of the receiver");
    for (const auto& subview : subviews) subview->setHidden(subview.get() != &shown);
}

void qv_showViewWithDuration(pf::View& view, double duration, pf::View::Completion completion) {
    auto target = std::static_pointer_cast<pf::View>(view.shared_from_this());
    pf::View::animateWithDuration(
        duration, 0, pf::ViewAnimationOptionBeginFromCurrentState | pf::ViewAnimationOptionCurveEaseIn,
        [target] { target->setAlpha(1); }, std::move(completion));
}

void qv_hideViewWithDuration(pf::View& view, double duration, pf::View::Completion completion) {
    auto target = std::static_pointer_cast<pf::View>(view.shared_from_this());
    pf::View::animateWithDuration(
        duration, 0, pf::ViewAnimationOptionBeginFromCurrentState | pf::ViewAnimationOptionCurveEaseOut,
        [target] { target->setAlpha(0); }, std::move(completion));
}

namespace {
template <class Place>
void addChild(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child, Place place) {
    parent.addChildViewController(child);
    place(child->view());
    child->didMoveToParentViewController(&parent);
}
}  // namespace

void qv_addChildViewController(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                               pf::View& into) {
    addChild(parent, child, [&](const std::shared_ptr<pf::View>& v) { into.addSubview(v); });
}

void qv_insertChildViewControllerBelow(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                                       pf::View& into, const pf::View& sibling) {
    addChild(parent, child, [&](const std::shared_ptr<pf::View>& v) { into.insertSubviewBelow(v, &sibling); });
}

void qv_insertChildViewControllerAbove(pf::ViewController& parent, const std::shared_ptr<pf::ViewController>& child,
                                       pf::View& into, const pf::View& sibling) {
    addChild(parent, child, [&](const std::shared_ptr<pf::View>& v) { into.insertSubviewAbove(v, &sibling); });
}

void qv_removeChildViewController(const std::shared_ptr<pf::ViewController>& child) {
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
}

void qv_inOrderTraverseEveryLayer(pf::Layer& layer, const std::function<void(pf::Layer&)>& block) {
    MVParameterAssert(static_cast<bool>(block));
    block(layer);
    const auto sublayers = layer.sublayers();
    for (const auto& sublayer : sublayers) qv_inOrderTraverseEveryLayer(*sublayer, block);
}

namespace {
void flatten(pf::Layer& root, const std::shared_ptr<pf::Layer>& layer, pf::Point offset,
             std::vector<std::shared_ptr<pf::Layer>>& out) {
    pf::Rect frame = layer->frame();
    frame.origin = {frame.origin.x + offset.x, frame.origin.y + offset.y};
    const auto sublayers = layer->sublayers();
    for (const auto& sublayer : sublayers) flatten(root, sublayer, frame.origin, out);
    if (layer.get() != &root) {
        layer->setFrame(frame);
        out.push_back(layer);
    }
}
}  // namespace

void qv_flattenLayerTree(pf::Layer& root) {
    std::vector<std::shared_ptr<pf::Layer>> flattened;
    const pf::Rect rootFrame = root.frame();
    for (const auto& sublayer : std::vector<std::shared_ptr<pf::Layer>>(root.sublayers()))
        flatten(root, sublayer, rootFrame.origin, flattened);
    for (const auto& layer : flattened) {
        layer->removeFromSuperlayer();
        root.addSublayer(layer);
    }
}

std::shared_ptr<pf::Image> qv_coloredImage(const std::optional<pf::Color>& color, pf::Size size) {
    MVParameterAssert(color.has_value(), "Image color must not be nil");
    MVParameterAssert(!(size == pf::Size::zero()), "Image size must not be (0 ,0)");
    const double scale = pf::Screen::mainScreen()->scale();
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    auto context = pf::BitmapContext::make(w, h, pf::BitmapFormat::RGBA8);
    if (!context) return nullptr;
    (*context)->setFillColor(*color);
    (*context)->fillRect(pf::Rect::make(0, 0, w, h));
    (*context)->flush();
    auto image = pf::Image::withMat((*context)->makeImage()->mat(), scale);
    return image ? *image : nullptr;
}

std::shared_ptr<pf::Image> qv_colorizeWithAlpha(const pf::Image& image, double alpha) {
    if (image.mat().type() != CV_8UC4) return nullptr;
    cv::Mat out(image.mat().size(), CV_8UC4);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            const cv::Vec4b in = image.mat().at<cv::Vec4b>(y, x);
            cv::Vec4b& o = out.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 4; ++c)
                o[c] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(in[c] * alpha), 0.0, 255.0));
        }
    auto made = pf::Image::withMat(out, image.scale());
    return made ? *made : nullptr;
}

std::shared_ptr<pf::Image> qv_rgbaImage(const std::shared_ptr<pf::Image>& image) {
    if (!image || image->mat().type() != CV_8UC1) return image;
    cv::Mat out(image->mat().size(), CV_8UC4);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x) {
            const std::uint8_t g = image->mat().at<std::uint8_t>(y, x);
            out.at<cv::Vec4b>(y, x) = cv::Vec4b(g, g, g, 255);
        }
    auto made = pf::Image::withMat(out, image->scale());
    return made ? *made : image;
}

std::shared_ptr<QVTransparentView> QVTransparentView::make(const pf::Rect& frame) {
    return std::make_shared<QVTransparentView>(frame);
}

bool QVTransparentView::pointInside(pf::Point point, pf::Event* event) const {
    for (const auto& subview : subviews()) {
        if (subview->isHidden() || subview->alpha() <= 0 || !subview->isUserInteractionEnabled()) continue;
        if (subview->pointInside(subview->convertPointFromView(point, this), event)) return true;
    }
    return false;
}
