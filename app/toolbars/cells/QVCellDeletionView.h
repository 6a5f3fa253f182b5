#pragma once

#include <memory>

#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/views/View.h"

class MVImageLoader;

namespace pf {
class ImageView;
}

// The delete marker a deletable cell slides over its thumbnail in edit mode: the
// "ThumbnailIconDelete" icon on a strip of cell-title height at the top of the view, darkened
// while a deletion is in progress. The strip takes no touches, so a tap on it hits this view
// itself. The view reaches half a strip further down than its alignment rectangle.
class QVCellDeletionView : public pf::View {
public:
    static std::shared_ptr<QVCellDeletionView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVCellDeletionView(const pf::Rect& frame = pf::Rect::zero());
    void setup();

    const std::shared_ptr<pf::View>& visibleView() const { return visibleView_; }
    const std::shared_ptr<pf::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<pf::View>& overlayView() const { return overlayView_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }

    // Darkened: the overlay shows.
    bool isHighlighted() const;
    void setIsHighlighted(bool highlighted);

    // The main screen's cell title height.
    static double preferredVisibleHeight();
    pf::Size intrinsicContentSize() const override;
    pf::EdgeInsets alignmentRectInsets() const;

private:
    void setupVisibleView();
    void setupDeletionIconView();
    void setupOverlayView();

    std::shared_ptr<pf::View> visibleView_;
    std::shared_ptr<pf::ImageView> iconView_;
    std::shared_ptr<pf::View> overlayView_;
    std::shared_ptr<MVImageLoader> imageLoader_;
};
