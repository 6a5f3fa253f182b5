#pragma once

#include <memory>

#include "app/foundation/views/QVViewController.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class ImageView;
class Label;
class Timer;
class View;
}  // namespace pf
class QVMainTopBarView;

// The hint the main screen shows once, right after the first-start intro: an inert copy of the
// main top bar with only the product button lit, a strip below it in the Main category's colour
// with an arrow and "Tap for tutorials, settings, and more!", and the rest of the screen dimmed.
// A tap anywhere, or DismissTimeout seconds after it has appeared (on the shared clock), dismisses
// it; a tap cancels the pending timeout. It stores nothing and posts nothing.
class QVMainIntroOverlayViewController : public QVViewController {
    PF_CLASS(QVMainIntroOverlayViewController, pf::Object)
public:
    static constexpr double DismissTimeout = 2.0;
    static constexpr double DimmingAlpha = 0.7;
    static constexpr const char* Message = "Tap for tutorials, settings, and more!";

    static std::shared_ptr<QVMainIntroOverlayViewController> make();

    const std::shared_ptr<QVMainTopBarView>& topBar() const { return topBar_; }
    const std::shared_ptr<pf::View>& topBarBackground() const { return topBarBackground_; }
    const std::shared_ptr<pf::View>& messageContainerView() const { return messageContainerView_; }
    const std::shared_ptr<pf::ImageView>& messageIcon() const { return messageIcon_; }
    const std::shared_ptr<pf::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<pf::View>& backgroundDimmingView() const { return backgroundDimmingView_; }
    // Whether the timeout is pending.
    bool isDismissScheduled() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;
    bool prefersStatusBarHidden() const { return true; }

    void didTap();
    void dismiss();

private:
    void setupTopBar();
    void setupMessage();
    void setupBackgroundDimmingView();
    void setupTapGesture();

    std::shared_ptr<QVMainTopBarView> topBar_;
    std::shared_ptr<pf::View> topBarBackground_, messageContainerView_, backgroundDimmingView_;
    std::shared_ptr<pf::ImageView> messageIcon_;
    std::shared_ptr<pf::Label> messageLabel_;
    std::shared_ptr<pf::Timer> dismissTimer_;
    bool dismissed_ = false;
};
