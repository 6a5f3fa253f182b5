#include "platform/ui/widgets/ImageView.h"

namespace pf {

std::shared_ptr<ImageView> ImageView::make(std::shared_ptr<Image> image) {
    auto view = std::make_shared<ImageView>(image ? Rect{{0, 0}, image->size()} : Rect::zero());
    view->setImage(std::move(image));
    return view;
}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    if (image == image_) return;
    image_ = std::move(image);
    if (image_) layer()->setContentsScale(image_->scale());
    layer()->setContents(image_);
    logLayoutFailure(invalidateIntrinsicContentSize(), "an image view's image changed");
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{0, 0};
}

Size ImageView::intrinsicContentSize() const {
    if (!image_) return {NoIntrinsicMetric, NoIntrinsicMetric};
    return image_->size();
}

}  // namespace pf
