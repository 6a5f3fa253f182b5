/*
 * Puts other screens over the main screen and brings the features pane back when they go. The
 * share screen is a child controller that toggleQuarvelExport opens or closes, while the settings
 * menu is presented modally through closeMenuAndPresentViewController. Both paths first close the
 * pane with its state saved, and the end of the share screen or the menu's dismissal restores it.
 * The current share controller and a closing flag together keep the share screen single.
 * Completions hold this object weakly, so a shared_ptr must own it.
 */
#include "app/shell/screen/QVMainScreenPresentation.h"

#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/share/QVExportViewController.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVInMemoryPhotoAsset.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVSessionMemorySteps.h"
#include "app/menu/model/QVMenuModel.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/screen/QVMainScreenAlerts.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Application.h"

namespace {

// Constraints derived from the autoresizing mask would conflict with the edge constraints that
// buildExportViewController activates.
void mainScreenPresentationLayout(pf::View& view) {
    if (pf::Status s = view.setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Share screen layout: %s", s.error().description().c_str());
}

}  // namespace

// The host is kept by reference and used from completions, so it must outlive this object.
QVMainScreenPresentation::QVMainScreenPresentation(Host& host, std::shared_ptr<QVMainScreenAlerts> alerts)
    : host_(host), alerts_(std::move(alerts)) {}

// --- The one-time hint.

void QVMainScreenPresentation::presentIntroOverlay() {
    auto overlay = QVMainIntroOverlayViewController::make();
    // This style keeps the main screen visible beneath the overlay; a plain full-screen
    // presentation could take it away.
    overlay->setModalPresentationStyle(pf::ModalPresentationStyle::OverFullScreen);
    host_.presentationScreen()->presentViewController(overlay, true);
}

// --- The share screen.

void QVMainScreenPresentation::toggleQuarvelExport() {
    // The pointer is set from building until the close has completed. A toggle during the closing
    // animation therefore lands here and is ignored by closeExportViewController, instead of
    // building a second share screen.
    if (exportViewController_) {
        closeExportViewController();
        return;
    }
    // There is nothing to share before a photo is open.
    if (!host_.presentationAssetToShare()) return;
    // Built before the pane starts to close, so that a second toggle in the meantime finds the
    // controller and closes it.
    buildExportViewController();
    std::weak_ptr<QVMainScreenPresentation> weakSelf = weak_from_this();
    host_.presentationPane()->closeMenuAndSaveStateWithCompletion([weakSelf](bool) {
        if (auto strong = weakSelf.lock()) strong->showExportViewController();
    });
}

void QVMainScreenPresentation::buildExportViewController() {
    exportViewController_ = QVExportViewController::initWithTopBarView(host_.presentationTopBar());
    exportViewController_->setDelegate(host_.presentationShareDelegate());
    // Edits kept only in memory (a disk that takes none) are shared as the photo on screen.
    std::shared_ptr<pf::Object> shown = host_.presentationAssetToShare();
    // Without memory steps, or when no asset can be made from the current texture, the host's
    // asset is shared as it is.
    if (auto session = host_.presentationSession())
        if (auto steps = session->memorySteps())
            if (auto inMemory = QVInMemoryPhotoAsset::assetWithTexture(*steps->current(), shown)) shown = inMemory;
    exportViewController_->setAssetToShare(QVAssetFront::frontWithSourceAsset(shown));
    const auto& shareView = exportViewController_->view();
    mainScreenPresentationLayout(*shareView);
    // The share view has to be in the screen's view hierarchy before the constraints below are
    // activated, since they need a common ancestor.
    host_.presentationAddShareScreen(exportViewController_);
    const auto root = host_.presentationScreen()->view();
    for (auto& constraint : {shareView->leftAnchor().constraintEqualTo(root->leftAnchor()),
                             shareView->rightAnchor().constraintEqualTo(root->rightAnchor()),
                             shareView->topAnchor().constraintEqualTo(root->topAnchor()),
                             shareView->bottomAnchor().constraintEqualTo(root->bottomAnchor())})
        if (pf::Status s = constraint->setActive(true); !s)
            MVLogError("Share screen layout: %s", s.error().description().c_str());
}

// The share screen may have been closed again while the pane was closing, so the pointer can be
// null here.
void QVMainScreenPresentation::showExportViewController() {
    if (exportViewController_) exportViewController_->openWithCompletion({});
}

void QVMainScreenPresentation::closeExportViewController() {
    if (!exportViewController_ || exportViewControllerClosing_) return;
    exportViewControllerClosing_ = true;
    std::weak_ptr<QVMainScreenPresentation> weakSelf = weak_from_this();
    // The completion holds its own reference, so the controller lives until it has been removed
    // from its parent, and the pointer is cleared only if it still names this controller.
    std::shared_ptr<QVExportViewController> closing = exportViewController_;
    closing->closeWithCompletion([weakSelf, closing] {
        auto strong = weakSelf.lock();
        if (!strong) return;
        qv_removeChildViewController(closing);
        if (strong->exportViewController_ == closing) strong->exportViewController_.reset();
        strong->exportViewControllerClosing_ = false;
        if (auto pane = strong->host_.presentationPane()) pane->restoreLastState();
    });
}

// --- The settings menu.

void QVMainScreenPresentation::openQuarvelMenu() {
    // The menu file ships with the application, but a damaged one opens no menu: it is said in
    // the log, and the main screen stays as it is.
    auto injector = pf::Injector::defaultInjector();
    // With no injector, or none that provides a loader, a default-constructed QVMTLLoader reads
    // the menu.
    auto loader = injector ? injector->get<QVMTLLoader>() : nullptr;
    auto model = QVMenuTopViewController::loadRootModel(loader ? *loader : QVMTLLoader());
    if (!model) {
        const std::string cause = model.error().localizedDescription();
        MVLogError("The settings menu cannot open: %s", cause.c_str());
        alerts_->presentAlert(QVMainScreenAlerts::gotItAlert("settings menu unreadable",
                                                             "The settings menu cannot be shown: " + cause, [] {}));
        return;
    }
    auto menu = QVMenuTopViewController::make();
    menu->setRootModel(std::move(model).value());
    menu->setDelegate(host_.presentationMenuDelegate());
    closeMenuAndPresentViewController(menu, true);
}

void QVMainScreenPresentation::closeMenuAndPresentViewController(const std::shared_ptr<pf::ViewController>& controller,
                                                                 bool animated) {
    auto& application = pf::Application::shared();
    // A call made while touches are ignored is dropped, so a quick second tap does not present a
    // second screen.
    if (!controller || application.isIgnoringInteractionEvents()) return;
    // Each path from here has to end the ignoring exactly once: the two early exits when this
    // object has gone, or the completion of the presentation. A path that missed it would leave
    // the application without touch input.
    application.beginIgnoringInteractionEvents();
    std::weak_ptr<QVMainScreenPresentation> weakSelf = weak_from_this();
    pf::DispatchQueue::main()->async([weakSelf, controller, animated] {
        auto strong = weakSelf.lock();
        if (!strong) {
            pf::Application::shared().endIgnoringInteractionEvents();
            return;
        }
        // The controller is presented only after the pane has closed, and the saved state is what
        // restoreLastState later brings back.
        strong->host_.presentationPane()->closeMenuAndSaveStateWithCompletion([weakSelf, controller, animated](bool) {
            auto presenter = weakSelf.lock();
            if (!presenter) {
                pf::Application::shared().endIgnoringInteractionEvents();
                return;
            }
            presenter->host_.presentationScreen()->presentViewController(
                controller, animated, [] { pf::Application::shared().endIgnoringInteractionEvents(); });
        });
    });
}

// Only starts the dismissal, and does nothing if the menu is no longer presented. The pane is
// restored in menuViewControllerWasDismissed.
void QVMainScreenPresentation::menuViewControllerDidClose(QVMenuTopViewController& controller) {
    // The main screen presents through the root, which holds the menu. The pane comes back when
    // the menu reports its dismissal.
    auto presenter = controller.presentingViewController();
    if (!presenter) return;
    presenter->dismissViewController(true);
}

void QVMainScreenPresentation::menuViewControllerWasDismissed(QVMenuTopViewController&) {
    if (auto pane = host_.presentationPane()) pane->restoreLastState();
}

// A report from a share screen other than the current one is ignored, and a repeated report during
// closing is stopped by the closing flag.
void QVMainScreenPresentation::exportViewControllerDidClose(QVExportViewController& controller) {
    if (exportViewController_.get() == &controller) closeExportViewController();
}
