#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Image.h"
#include "platform/ui/views/View.h"

namespace pf {

// Shows an image in its bounds as its content mode places it (scaled to fill by default). The
// image's own scale gives its size in points. While highlighted it shows the highlighted image
// (the image when there is none). With a tint colour it shows the image's shape, its alpha (the
// grey level of a one-channel image), filled with the tint, as template images show. Image views
// take no touches unless told to.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> make(std::shared_ptr<Image> image = nullptr);
    explicit ImageView(const Rect& frame = Rect::zero());

    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color);
    // Caps of the image in points that keep their size while the part between them stretches
    // over the view (a stretchable image, as buttons' backgrounds are). Zero insets, the default,
    // stretch the whole image; caps that together are wider or taller than the image shrink
    // together, in proportion, to fit it.
    const EdgeInsets& capInsets() const { return capInsets_; }
    void setCapInsets(const EdgeInsets& insets);
    // The image the view shows now (highlighted or not, tinted or not).
    const std::shared_ptr<Image>& shownImage() const { return shown_; }

    // The image's size in points (zero without an image).
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;

private:
    void updateShownImage();
    void updateContentsCenter();

    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
    std::optional<Color> tint_;
    EdgeInsets capInsets_;
    std::shared_ptr<Image> shown_;
    // The last tinted image and what it was made from, so that it is made once.
    std::shared_ptr<Image> tintSource_;
    std::shared_ptr<Image> tinted_;
};

}  // namespace pf
