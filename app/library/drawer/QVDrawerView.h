#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/foundation/views/QVView.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/drawer/QVDrawerHandleView.h"
#include "app/toolbars/panes/QVDraggableView.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/EdgeInsets.h"

namespace pf {
class DynamicAnimator;
class GestureRecognizer;
}  // namespace pf

class QVPaneBehavior;
class QVDrawerView;

// The edge the drawer is docked at; it opens away from it.
enum QVDrawerViewLayout : unsigned {
    QVDrawerViewLayoutBottom = 0,
    QVDrawerViewLayoutTop = 1,
    QVDrawerViewLayoutLeft = 2,
    QVDrawerViewLayoutRight = 3,
};

enum QVDrawerViewState : unsigned {
    QVDrawerViewStateClosed = 0,
    QVDrawerViewStateOpened = 1,
};

class QVDrawerViewDelegate {
public:
    virtual ~QVDrawerViewDelegate() = default;
    // After every move of the body, from 0 (closed) to 1 (opened).
    virtual void drawerViewOpenPercentageChanged(QVDrawerView& /*drawer*/, double /*percentage*/) {}
    virtual void drawerViewStateChanged(QVDrawerView& /*drawer*/) {}
    // The drawer itself does not move on a tap.
    virtual void drawerViewHandleTapped(QVDrawerView& /*drawer*/) {}
    virtual void drawerViewDidBeginPanning(QVDrawerView& /*drawer*/) {}
    // The new state is already set and the flick animation already started.
    virtual void drawerViewDidEndPanning(QVDrawerView& /*drawer*/) {}
    // A flick animation reached its resting point.
    virtual void drawerViewDidEndPanningAnimation(QVDrawerView& /*drawer*/) {}
};

// The application's drawer: a body that rests docked at one edge of the drawer's bounds with only
// its handle strip inside them (closed), or fills the bounds (opened). A drag of the handle (or of
// any view whose pan the owner routes to didPan) moves the body along the track between the two
// resting centres only; on release the sign of the velocity along the closing direction alone
// chooses the state (none or towards the edge closes), and a physics flick carries the body
// there. Owners may open and close it in code, with or without a 0.2 s slide. Outside its
// visible subviews and its content area it lets touches through to the views behind it.
class QVDrawerView : public QVTransparentView, public QVDrawerHandleViewDelegate, public QVDraggableViewDelegate {
public:
    static constexpr double SlideDuration = 0.2;

    static std::shared_ptr<QVDrawerView> make(const pf::Rect& frame = pf::Rect::zero());
    using QVTransparentView::QVTransparentView;
    ~QVDrawerView() override;

    QVDrawerViewLayout layout() const { return layout_; }
    void setLayout(QVDrawerViewLayout layout);
    QVDrawerViewState state() const { return state_; }
    void setState(QVDrawerViewState state);
    bool isOpen() const { return state_ == QVDrawerViewStateOpened; }
    bool isVerticalLayout() const { return layout_ == QVDrawerViewLayoutBottom || layout_ == QVDrawerViewLayoutTop; }

    void openViewAnimated(bool animated, pf::View::Completion completion = {});
    void closeViewAnimated(bool animated, pf::View::Completion completion = {});
    void slideToCurrentState(bool animated, pf::View::Completion completion = {});

    // Pan action: owners attach recognizers of their own and route them here; translation and
    // velocity are measured in the drawer's coordinates.
    void didPan(pf::GestureRecognizer& recognizer);
    void handleTapped();

    const std::shared_ptr<QVDrawerHandleView>& handleView() const { return handleView_; }
    const std::shared_ptr<QVView>& contentView() const { return contentView_; }
    const std::shared_ptr<QVDraggableView>& draggableView() const { return draggableView_; }
    pf::Point draggableViewCenter() const { return draggableViewCenter_; }
    pf::Rect boundsFittingCurrentLayout() const { return boundsFittingCurrentLayout_; }
    // Null before the drawer is first added to a view and between leaving a superview and joining
    // the next.
    const std::shared_ptr<pf::DynamicAnimator>& animator() const { return animator_; }
    // The flick of the body towards its resting centre; made on first use.
    const std::shared_ptr<QVPaneBehavior>& behavior();

    pf::EdgeInsets contentInsets() const { return contentInsets_; }
    void setContentInsets(pf::EdgeInsets insets);
    const std::optional<pf::Color>& drawerColor() const { return drawerColor_; }
    void setDrawerColor(std::optional<pf::Color> color);
    const std::optional<pf::Color>& drawerBackgroundColor() const { return drawerBackgroundColor_; }
    void setDrawerBackgroundColor(std::optional<pf::Color> color);
    const std::optional<pf::Color>& handleColor() const { return handleColor_; }
    void setHandleColor(std::optional<pf::Color> color);
    bool internalRecognizersEnabled() const { return internalRecognizersEnabled_; }
    void setInternalRecognizersEnabled(bool enabled);
    std::shared_ptr<QVDrawerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVDrawerViewDelegate>& delegate) { delegate_ = delegate; }

    // The main screen's drawer handle height.
    static double handleHeight();
    double openPercentage() const;

    // Geometry in the drawer's coordinates (the body's own for the frames in it).
    pf::Size handleSize() const;
    pf::Size contentSize() const;
    pf::Size draggableViewSize() const;
    pf::Rect handleFrameInDraggableView() const;
    pf::Rect contentFrameInDraggableView() const;
    pf::Point centerForDraggableViewInClosedState() const;
    pf::Point centerForDraggableViewInOpenedState() const;
    pf::Point targetPoint() const;
    // A unit vector pointing from open to closed.
    pf::Point closingDirection() const;
    pf::Point clampCenter(pf::Point center) const;

    void animatePaneWithInitialVelocity(pf::Point velocity);

    // The body reports every centre it is given and every drag.
    pf::Point draggableViewAdjustCenter(QVDraggableView&, pf::Point center) override { return clampCenter(center); }
    void draggableViewWillChangeCenterTo(QVDraggableView&, pf::Point center) override;
    void draggableViewDidChangeCenterTo(QVDraggableView&, pf::Point center) override;
    void draggableViewDidBeginDragging(QVDraggableView&) override;
    void draggableViewDidEndDraggingWithVelocity(QVDraggableView&, pf::Point velocity) override;

    void handleViewDidMoveToSuperview(QVDrawerHandleView& handle, pf::View* superview) override;

    pf::Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    std::shared_ptr<pf::View> hitTest(pf::Point point, pf::Event* event) override;
    bool pointInside(pf::Point point, pf::Event* event) const override;
    void willMoveToSuperview(pf::View* superview) override;
    void didMoveToSuperview() override;

private:
    void setup();
    void buildDraggableView();
    void buildHandleView();
    void buildContentView();
    void layoutDraggableView();
    void layoutDraggableSubviews();
    void resetDraggableViewCenter();
    pf::Rect contentFrameInDrawer() const;

    QVDrawerViewLayout layout_ = QVDrawerViewLayoutBottom;
    QVDrawerViewState state_ = QVDrawerViewStateClosed;
    std::shared_ptr<QVDrawerHandleView> handleView_;
    std::shared_ptr<QVView> contentView_;
    std::shared_ptr<QVDraggableView> draggableView_;
    pf::Point draggableViewCenter_;
    pf::Rect boundsFittingCurrentLayout_ = pf::Rect::null();
    std::shared_ptr<pf::DynamicAnimator> animator_;
    std::shared_ptr<QVPaneBehavior> behavior_;
    pf::EdgeInsets contentInsets_;
    std::optional<pf::Color> drawerColor_;
    std::optional<pf::Color> drawerBackgroundColor_;
    std::optional<pf::Color> handleColor_;
    bool internalRecognizersEnabled_ = true;
    std::weak_ptr<QVDrawerViewDelegate> delegate_;
};
