#include "app/shell/screen/QVMainViewController.h"

#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVInMemoryPhotoAsset.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVSessionMemorySteps.h"
#include "app/menu/model/QVMenuModel.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Application.h"

// The screens the main screen presents over itself: the share screen in the top bar's container
// and the settings menu over everything, each with the features pane closed while it is up.

// --- The share screen.

void QVMainViewController::toggleQuarvelExport() {
    if (exportViewController_) {
        closeExportViewController();
        return;
    }
    // There is nothing to share before a photo is open.
    if (!activeAsset_ || !session()) return;
    buildExportViewController();
    std::weak_ptr<QVMainViewController> weakSelf = self();
    mainMenu_->closeMenuAndSaveStateWithCompletion([weakSelf](bool) {
        if (auto strong = weakSelf.lock()) strong->showExportViewController();
    });
}

void QVMainViewController::buildExportViewController() {
    exportViewController_ = QVExportViewController::initWithTopBarView(topBarView_);
    exportViewController_->setDelegate(self<QVExportViewControllerDelegate>());
    // Edits kept only in memory (a disk that takes none) are shared as the photo on screen.
    std::shared_ptr<pf::Object> shown = activeAsset_;
    if (auto steps = session() ? session()->memorySteps() : nullptr)
        if (auto inMemory = QVInMemoryPhotoAsset::assetWithTexture(*steps->current(), activeAsset_)) shown = inMemory;
    exportViewController_->setAssetToShare(QVAssetFront::frontWithSourceAsset(shown));
    const auto& shareView = exportViewController_->view();
    usesConstraints(*shareView);
    qv_addChildViewController(exportViewController_, kTopBarContainer);
    const auto& root = view();
    for (auto& constraint : {shareView->leftAnchor().constraintEqualTo(root->leftAnchor()),
                             shareView->rightAnchor().constraintEqualTo(root->rightAnchor()),
                             shareView->topAnchor().constraintEqualTo(root->topAnchor()),
                             shareView->bottomAnchor().constraintEqualTo(root->bottomAnchor())})
        if (pf::Status s = constraint->setActive(true); !s)
            MVLogError("Share screen layout: %s", s.error().debugDescription().c_str());
}

void QVMainViewController::showExportViewController() {
    if (exportViewController_) exportViewController_->openWithCompletion({});
}

void QVMainViewController::closeExportViewController() {
    if (!exportViewController_ || exportViewControllerClosing_) return;
    exportViewControllerClosing_ = true;
    std::weak_ptr<QVMainViewController> weakSelf = self();
    std::shared_ptr<QVExportViewController> closing = exportViewController_;
    closing->closeWithCompletion([weakSelf, closing] {
        auto strong = weakSelf.lock();
        if (!strong) return;
        qv_removeChildViewController(closing);
        if (strong->exportViewController_ == closing) strong->exportViewController_.reset();
        strong->exportViewControllerClosing_ = false;
        strong->mainMenu_->restoreLastState();
    });
}

// --- The settings menu.

void QVMainViewController::openQuarvelMenu() {
    // The menu file ships with the application, but a damaged one opens no menu: it is said in
    // the log, and the main screen stays as it is.
    auto injector = pf::Injector::defaultInjector();
    auto loader = injector ? injector->get<QVMTLLoader>() : nullptr;
    auto model = QVMenuTopViewController::loadRootModel(loader ? *loader : QVMTLLoader());
    if (!model) {
        const std::string cause = model.error().localizedDescription();
        MVLogError("The settings menu cannot open: %s", cause.c_str());
        presentAlert(gotItAlert("settings menu unreadable", "The settings menu cannot be shown: " + cause, [] {}));
        return;
    }
    auto menu = QVMenuTopViewController::make();
    menu->setRootModel(std::move(model).value());
    menu->setDelegate(self<QVMenuTopViewControllerDelegate>());
    closeMenuAndPresentViewController(menu, true);
}

void QVMainViewController::closeMenuAndPresentViewController(const std::shared_ptr<pf::ViewController>& controller,
                                                             bool animated) {
    auto& application = pf::Application::shared();
    if (!controller || application.isIgnoringInteractionEvents()) return;
    application.beginIgnoringInteractionEvents();
    std::weak_ptr<QVMainViewController> weakSelf = self();
    pf::DispatchQueue::main()->async([weakSelf, controller, animated] {
        auto strong = weakSelf.lock();
        if (!strong) {
            pf::Application::shared().endIgnoringInteractionEvents();
            return;
        }
        strong->mainMenu_->closeMenuAndSaveStateWithCompletion([weakSelf, controller, animated](bool) {
            auto presenter = weakSelf.lock();
            if (!presenter) {
                pf::Application::shared().endIgnoringInteractionEvents();
                return;
            }
            presenter->presentViewController(controller, animated,
                                             [] { pf::Application::shared().endIgnoringInteractionEvents(); });
        });
    });
}

void QVMainViewController::menuViewControllerDidClose(QVMenuTopViewController& controller) {
    // The main screen presents through the root, which holds the menu. The pane comes back when
    // the menu reports its dismissal.
    auto presenter = controller.presentingViewController();
    if (!presenter) return;
    presenter->dismissViewController(true);
}

void QVMainViewController::menuViewControllerWasDismissed(QVMenuTopViewController&) {
    mainMenu_->restoreLastState();
}

void QVMainViewController::exportViewControllerDidClose(QVExportViewController& controller) {
    if (exportViewController_.get() == &controller) closeExportViewController();
}
