#pragma once

#include <memory>

namespace pf {
class Object;
class ViewController;
}  // namespace pf
class QVExportViewController;
class QVExportViewControllerDelegate;
class QVMainMenuView;
class QVMainScreenAlerts;
class QVMainTopBarView;
class QVMenuTopViewController;
class QVMenuTopViewControllerDelegate;
class QVSession;

// The screens the main screen presents over itself besides the feature screens: the share screen
// in the top bar's container and the settings menu over everything, each with the features pane
// closed while it is up, and the one-time hint at the product button.
//
// The share button opens the share screen over the open photo (nothing happens without one) or
// closes the open one; closing removes it once its animation has ended, and the features pane
// returns to the state it had. The settings menu is made and presented once the features pane has
// closed and saved its state: a press while the application ignores interaction events is
// dropped, and the application ignores them from the press until the menu is up; however the menu
// goes away, the pane returns to its saved state.
//
// Owned by the main screen; main thread only.
class QVMainScreenPresentation : public std::enable_shared_from_this<QVMainScreenPresentation> {
public:
    // What it asks of the main screen: the screen itself (to present from and to lie in), the
    // delegates of the screens it makes, the top bar and the features pane, what the share screen
    // shares (none while no photo is open), and putting the share screen in its container.
    class Host {
    public:
        virtual ~Host() = default;
        virtual std::shared_ptr<pf::ViewController> presentationScreen() = 0;
        virtual std::shared_ptr<QVExportViewControllerDelegate> presentationShareDelegate() = 0;
        virtual std::shared_ptr<QVMenuTopViewControllerDelegate> presentationMenuDelegate() = 0;
        virtual std::shared_ptr<QVMainTopBarView> presentationTopBar() const = 0;
        virtual std::shared_ptr<QVMainMenuView> presentationPane() const = 0;
        virtual std::shared_ptr<pf::Object> presentationAssetToShare() const = 0;
        // The session open now, if any (its steps may be kept only in memory).
        virtual std::shared_ptr<QVSession> presentationSession() const = 0;
        virtual void presentationAddShareScreen(const std::shared_ptr<QVExportViewController>& share) = 0;
    };

    QVMainScreenPresentation(Host& host, std::shared_ptr<QVMainScreenAlerts> alerts);

    void presentIntroOverlay();

    const std::shared_ptr<QVExportViewController>& exportViewController() const { return exportViewController_; }
    bool isShareScreenOpen() const { return exportViewController_ != nullptr; }
    void toggleQuarvelExport();
    void buildExportViewController();
    void showExportViewController();
    void closeExportViewController();
    void exportViewControllerDidClose(QVExportViewController& controller);

    void openQuarvelMenu();
    void closeMenuAndPresentViewController(const std::shared_ptr<pf::ViewController>& controller, bool animated);
    void menuViewControllerDidClose(QVMenuTopViewController& controller);
    void menuViewControllerWasDismissed(QVMenuTopViewController& controller);

private:
    Host& host_;
    std::shared_ptr<QVMainScreenAlerts> alerts_;
    std::shared_ptr<QVExportViewController> exportViewController_;
    // The share screen is running its close animation: a second request waits for that one.
    bool exportViewControllerClosing_ = false;
};
