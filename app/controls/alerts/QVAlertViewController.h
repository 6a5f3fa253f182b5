#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertView.h"
#include "app/foundation/views/QVViewController.h"
#include "platform/ui/controllers/TransitioningDelegate.h"

class QVAlertViewController;

// Told after a tap on an alert's button, with the button's identifier.
class QVAlertViewControllerDelegate {
public:
    virtual ~QVAlertViewControllerDelegate() = default;
    virtual void alertViewControllerDidTapButton(QVAlertViewController& controller, std::uint64_t button) = 0;
};

// The modal screen of one alert: a QVAlertView over the whole view, presented over a dimmed
// screen with the alert's own transition. The first tap on any button closes it; then the
// handler and the delegate hear the button, and the bus hears that the "Alert" item is hidden.
// Loading the view (presenting) posts that the item is shown. Both events carry the model's key.
class QVAlertViewController : public QVViewController, public QVAlertViewDelegate, public pf::TransitioningDelegate {
public:
    using Handler = std::function<void(std::uint64_t button)>;

    static std::shared_ptr<QVAlertViewController> make(std::shared_ptr<QVAlertModel> model);
    explicit QVAlertViewController(std::shared_ptr<QVAlertModel> model);

    const std::shared_ptr<QVAlertModel>& model() const { return model_; }
    void setModel(std::shared_ptr<QVAlertModel> model) { model_ = std::move(model); }
    const Handler& handler() const { return handler_; }
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    std::shared_ptr<QVAlertViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVAlertViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The alert view, once the view is loaded.
    const std::shared_ptr<QVAlertView>& alertView() const { return alertView_; }

    bool prefersStatusBarHidden() const { return true; }

    void viewDidLoad() override;
    void alertViewDidTapButton(QVAlertView& alertView, std::uint64_t button) override;

    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<pf::ViewController>& presented, const std::shared_ptr<pf::ViewController>& presenting,
        const std::shared_ptr<pf::ViewController>& source) override;
    std::shared_ptr<pf::AnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<pf::ViewController>& dismissed) override;
    std::shared_ptr<pf::PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<pf::ViewController>& presented, const std::shared_ptr<pf::ViewController>& presenting,
        const std::shared_ptr<pf::ViewController>& source) override;

    // The application's standard alerts, configured and not yet presented. Their texts come from
    // the default strings table, looked up by their English text.
    static std::shared_ptr<QVAlertViewController> imageLoadingFailedAlertWithFeatureCategory(QVCategory category);
    // The same alert saying in the user's terms which photo failed and why.
    static std::shared_ptr<QVAlertViewController> imageLoadingFailedAlertWithFeatureCategory(QVCategory category,
                                                                                           const std::string& message);
    // Its Top button opens the application's page in the system settings; the platform has none,
    // so the request is logged.
    static std::shared_ptr<QVAlertViewController> photoLibraryNoPermissionsAlert();
    static std::shared_ptr<QVAlertViewController> photoLibraryRestrictedAlert();
    static std::shared_ptr<QVAlertViewController> remoteResourceLoadingFailedAlertWithFeatureCategory(
        QVCategory category);
    // A medium that arrived (or was shipped) but cannot be used, for a fault of its file rather
    // than of the network: the message names it and says what is wrong ("The help clip “drag.mp4”
    // is damaged and cannot be played.").
    static std::shared_ptr<QVAlertViewController> damagedResourceAlertWithFeatureCategory(QVCategory category,
                                                                                          const std::string& message);
    static std::shared_ptr<QVAlertViewController> invalidDeepLinkAlertWithFeatureCategory(QVCategory category);

    // What the no-permissions alert's Top button asks to open.
    static constexpr const char* kOpenSettingsURLString = "app-settings:";

private:
    std::shared_ptr<QVAlertModel> model_;
    Handler handler_;
    std::weak_ptr<QVAlertViewControllerDelegate> delegate_;
    std::shared_ptr<QVAlertView> alertView_;
};
