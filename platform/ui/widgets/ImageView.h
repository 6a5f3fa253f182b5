#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/views/View.h"

namespace pf {

// Shows an image in its bounds as its content mode places it (scaled to fill by default). The
// image's own scale gives its size in points. Image views take no touches unless told to.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> make(std::shared_ptr<Image> image = nullptr);
    explicit ImageView(const Rect& frame = Rect::zero());

    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);

    // The image's size in points (zero without an image).
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;

private:
    std::shared_ptr<Image> image_;
};

}  // namespace pf
