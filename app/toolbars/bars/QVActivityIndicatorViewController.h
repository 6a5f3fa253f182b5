#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/foundation/views/QVViewController.h"
#include "platform/graphics/Color.h"

namespace pf {
class ActivityIndicatorView;
class Button;
}  // namespace pf

class QVActivityIndicatorViewController;

// Asked to stop the work an activity overlay stands for.
class QVActivityIndicatorViewControllerDelegate {
public:
    virtual ~QVActivityIndicatorViewControllerDelegate() = default;
    virtual void activityIndicatorViewControllerCancelActivity(QVActivityIndicatorViewController& controller) = 0;
};

// A full-screen overlay that dims what lies below and spins an indicator in its centre while its
// owner's work runs. When made with a delegate it also has a cancel button along its bottom edge
// that asks the delegate to stop the work. The owner presents and dismisses it and brackets the
// work with beginActivityIndication / endActivityIndication; the overlay never dismisses itself.
class QVActivityIndicatorViewController : public QVViewController {
public:
    static std::shared_ptr<QVActivityIndicatorViewController> make();
    static std::shared_ptr<QVActivityIndicatorViewController> withDelegate(
        const std::shared_ptr<QVActivityIndicatorViewControllerDelegate>& delegate,
        std::optional<pf::Color> activityIndicatorColor);

    QVActivityIndicatorViewController(const std::shared_ptr<QVActivityIndicatorViewControllerDelegate>& delegate,
                                      std::optional<pf::Color> activityIndicatorColor);

    void viewDidLoad() override;

    void beginActivityIndication();
    void endActivityIndication();
    void requestActivityCancellation();

    bool isActivityInProgress() const;
    bool isCancellationAllowed() const { return delegate_.lock() != nullptr; }
    pf::Color activityIndicatorColor() const;
    std::string cancellationButtonTitle() const;
    static double cancellationButtonHeight();
    static double cancellationButtonFontSize();

    std::shared_ptr<QVActivityIndicatorViewControllerDelegate> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<pf::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
    // None when the overlay was made without a delegate.
    const std::shared_ptr<pf::Button>& cancellationButton() const { return cancellationButton_; }

private:
    void setupWithActivityIndicatorColor(std::optional<pf::Color> color);
    void setupActivityIndicatorWithColor(std::optional<pf::Color> color);
    void setupCancellationButton();
    void addActivityIndicatorSubview();
    void addCancellationButtonSubview();
    void cancellationButtonTapped();

    std::weak_ptr<QVActivityIndicatorViewControllerDelegate> delegate_;
    std::shared_ptr<pf::ActivityIndicatorView> activityIndicatorView_;
    std::shared_ptr<pf::Button> cancellationButton_;
};
