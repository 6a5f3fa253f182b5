#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/views/View.h"

class QVDrawerHandleView;

// Told when the handle moves between superviews, so that an owner may lend it to another view
// and its drawer can take it back.
class QVDrawerHandleViewDelegate {
public:
    virtual ~QVDrawerHandleViewDelegate() = default;
    virtual void handleViewWillMoveToSuperview(QVDrawerHandleView& /*handle*/, pf::View* /*superview*/) {}
    virtual void handleViewDidMoveToSuperview(QVDrawerHandleView& /*handle*/, pf::View* /*superview*/) {}
};

// A drawer's handle strip: a rounded pill drawn in its centre, lying across the strip (turned
// upright when the strip is higher than wide), with a touch area that touchInsets enlarge
// (negative) or shrink (positive).
class QVDrawerHandleView : public pf::View {
public:
    static std::shared_ptr<QVDrawerHandleView> make(const pf::Rect& frame = pf::Rect::zero());
    using pf::View::View;

    // The pill for the main screen's height, lying down.
    static pf::Size handleSize();
    // Where the pill lies in the current bounds.
    pf::Rect pillRect() const;

    const std::optional<pf::Color>& handleColor() const { return handleColor_; }
    void setHandleColor(std::optional<pf::Color> color);
    pf::EdgeInsets touchInsets() const { return touchInsets_; }
    void setTouchInsets(pf::EdgeInsets insets) { touchInsets_ = insets; }
    std::shared_ptr<QVDrawerHandleViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVDrawerHandleViewDelegate>& delegate) { delegate_ = delegate; }

    void draw(pf::BitmapContext& context, const pf::Rect& rect) override;
    void layoutSubviews() override;
    bool pointInside(pf::Point point, pf::Event* event) const override;
    void willMoveToSuperview(pf::View* superview) override;
    void didMoveToSuperview() override;

private:
    std::optional<pf::Color> handleColor_;
    std::weak_ptr<QVDrawerHandleViewDelegate> delegate_;
    pf::EdgeInsets touchInsets_;
};
