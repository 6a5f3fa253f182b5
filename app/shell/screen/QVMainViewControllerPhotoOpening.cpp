#include "app/shell/screen/QVMainViewController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVEAGLView.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVError.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRandom.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVImageEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/assets/QVPhotoFailureMessage.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LaunchTimeline.h"
#include "platform/graphics/Screen.h"
#include "platform/photos/PhotoAsset.h"

// Opening photos on the main screen: the remembered session or a demo photo at launch, each photo
// picked in the strip, what a finished or failed load does to the screen, and the canvas showing
// the open session.

// --- The workflow.

void QVMainViewController::loadInitialPhoto() {
    if (!rememberedProjectFailed_ && activeProject_ && activeProject_->activeProject()) {
        const auto remembered = activeProject_->activeProject();
        loadAsset(remembered, false);
        // Set after loadAsset, which forgets what an earlier load was.
        loadingRememberedProject_ = activeAsset_ == remembered;
        return;
    }
    loadRandomDemoPhoto();
}

std::vector<std::string> QVMainViewController::demoPhotos() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kDemoPhotoPrefix, 0) == 0) names.push_back(name);
    }
    // The directory's own order is unspecified; the name order is the listing order.
    std::sort(names.begin(), names.end());
    return names;
}

void QVMainViewController::loadRandomDemoPhoto() {
    std::vector<std::string> candidates;
    for (const auto& name : demoPhotos())
        if (!failedDemoPhotos_.count(name)) candidates.push_back(name);
    if (candidates.empty()) {
        // Nothing left to try: the screen stays empty and says so, rather than retrying forever.
        if (failedDemoPhotos_.empty())
            MVLogError("No demo photo can be opened: the application's files hold none (\u201c%s….jpg\u201d)",
                       kDemoPhotoPrefix);
        else
            MVLogError("No demo photo can be opened (%zu failed)", failedDemoPhotos_.size());
        loadingDemoPhoto_.reset();
        setDisableMainScreenInteraction(true);
        showNoPhotoMessage(true);
        return;
    }
    auto random = MVRandom::random();
    const auto index = random->randomUnsignedIntegerBelow(std::uint32_t(candidates.size()));
    loadDemoPhotoNamed(candidates[index]);
}

void QVMainViewController::loadDemoPhotoNamed(const std::string& name) {
    auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(1, name));
    loadAsset(asset, true);
    // Set after loadAsset, which forgets the demo photo of an earlier load.
    if (activeAsset_ == asset) loadingDemoPhoto_ = name;
}

void QVMainViewController::loadAsset(const std::shared_ptr<pf::Object>& asset, bool showAlertOnFailure) {
    setSession(nullptr);
    std::shared_ptr<pf::Object> toLoad = asset;
    if (auto front = std::dynamic_pointer_cast<QVAssetFront>(asset)) toLoad = front->representativeAsset();
    activeAsset_ = toLoad;
    loadingDemoPhoto_.reset();
    loadingRememberedProject_ = false;
    if (progressOverlay_) progressOverlay_->progressAnimationBehavior()->setProgress(0, false);
    // The load it replaces ends now, so none of its late callbacks can touch this one.
    if (auto previous = std::move(activeImageRequestOperation_)) previous->cancel();
    activeImageRequestOperation_.reset();
    cancelScreenSizedPreview();
    // A replaced load that was still waiting for its preview ends as cancelled, as a started one.
    startFullSizeLoadAfterPreview();

    // The operation as the callbacks know it: only the load that is still the active one clears
    // the active operation when it ends.
    auto operation = std::make_shared<std::weak_ptr<QVImageRequestOperation>>();
    std::weak_ptr<QVMainViewController> weakSelf = self();
    auto made = QVSession::sessionWithAsset(
        toLoad,
        [weakSelf, toLoad, operation](std::shared_ptr<QVSession> session) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            strong->finishLoad(toLoad, operation);
            strong->loadSucceeded(toLoad, session);
        },
        [weakSelf, toLoad, operation, showAlertOnFailure](const pf::Error& error) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            strong->finishLoad(toLoad, operation);
            strong->loadFailed(toLoad, error, showAlertOnFailure);
        },
        [weakSelf, toLoad](double fraction) {
            auto strong = weakSelf.lock();
            if (!strong || strong->activeAsset_ != toLoad) return;
            if (!strong->disableMainScreenInteraction_) strong->setDisableMainScreenInteraction(true);
            if (strong->progressOverlay_)
                strong->progressOverlay_->progressAnimationBehavior()->setProgress(fraction, true);
        },
        savedProjects_, unsavedProjects_, keyProjects_);
    if (!made) return;  // Opened at once: the handlers have run.
    *operation = made;
    activeImageRequestOperation_ = made;
    fullSizeLoadAfterPreview_ = made;
    if (!(mvView_ && !mvView_->viewForContentCoordinates() && startScreenSizedPreview(toLoad)))
        startFullSizeLoadAfterPreview();
}

void QVMainViewController::startFullSizeLoadAfterPreview() {
    if (auto waiting = std::move(fullSizeLoadAfterPreview_)) waiting->start();
}

bool QVMainViewController::startScreenSizedPreview(const std::shared_ptr<pf::Object>& asset) {
    const auto* source = dynamic_cast<const QVAsset*>(asset.get());
    if (!source) return false;
    // The canvas's pixels; before the first layout, the screen's.
    pf::Size points = mvView_->bounds().size;
    if (!(points.width > 0 && points.height > 0)) points = pf::Screen::mainScreen()->boundsSize();
    const double side = std::ceil(std::max(points.width, points.height) * pf::Screen::mainScreen()->scale());
    if (!(side > 0)) return false;
    std::weak_ptr<QVMainViewController> weakSelf = self();
    // The preview as its failure handler knows it: a replaced preview's failure is not this one's.
    auto made = std::make_shared<std::weak_ptr<QVImageRequestOperation>>();
    auto preview = source->imageWithMaximalDimension(
        side, qv_maxPixelCount(),
        [weakSelf, asset](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata>) {
            pf::LaunchTimeline::mark(pf::LaunchTimeline::kReducedPhotoDecoded);
            if (auto strong = weakSelf.lock()) strong->showScreenSizedPreview(asset, image);
        },
        [weakSelf, made](const pf::Error&) {
            // The full-size load says what went wrong; the canvas stays empty until it ends.
            auto strong = weakSelf.lock();
            if (!strong || strong->previewImageRequestOperation_ != made->lock()) return;
            strong->previewImageRequestOperation_.reset();
            strong->startFullSizeLoadAfterPreview();
        });
    if (!preview) return false;
    *made = preview;
    previewImageRequestOperation_ = preview;
    preview->start();
    return true;
}

void QVMainViewController::showScreenSizedPreview(const std::shared_ptr<pf::Object>& asset,
                                                  const std::shared_ptr<pf::Image>& image) {
    previewImageRequestOperation_.reset();
    // Whatever becomes of the preview, the full-size load goes on once this returns.
    struct StartFullSize {
        QVMainViewController& screen;
        ~StartFullSize() { screen.startFullSizeLoadAfterPreview(); }
    } startFullSize{*this};
    // Only while its load still runs and the canvas is still empty.
    if (asset != activeAsset_ || session() || !activeImageRequestOperation_ || !mvView_ ||
        mvView_->viewForContentCoordinates() || !image)
        return;
    std::shared_ptr<MVTexture> texture;
    try {
        texture = MVTexture::textureWithUIImage(qv_rgbaImage(image));
    } catch (const std::exception& error) {  // the GL layer raises a texture the GPU cannot make
        MVLogError("The photo's preview could not be uploaded: %s", error.what());
        return;
    }
    if (!texture) return;
    mvView_->setupWithContext(MVGLContext::currentContext(), texture);
    mvView_->setNeedsDisplayContent();
    pf::LaunchTimeline::markWithNextFrame(pf::LaunchTimeline::kReducedPhotoDrawn);
    pf::LaunchTimeline::markWithNextFrame(pf::LaunchTimeline::kPhotoDrawn);
}

void QVMainViewController::cancelScreenSizedPreview() {
    if (auto preview = std::move(previewImageRequestOperation_)) preview->cancel();
}

void QVMainViewController::finishLoad(const std::shared_ptr<pf::Object>&,
                                      const std::shared_ptr<std::weak_ptr<QVImageRequestOperation>>& operation) {
    auto finished = operation->lock();
    if (finished && finished == activeImageRequestOperation_) {
        activeImageRequestOperation_.reset();
        cancelScreenSizedPreview();
    }
}

void QVMainViewController::loadSucceeded(const std::shared_ptr<pf::Object>& asset,
                                         const std::shared_ptr<QVSession>& session) {
    if (asset != activeAsset_) return;
    loadingDemoPhoto_.reset();
    showNoPhotoMessage(false);
    setDisableMainScreenInteraction(false);
    setSession(session);
    if (activeProject_ && session->project())
        if (pf::Status s = activeProject_->setActiveProject(session->project()); !s)
            MVLogError("Could not remember the open project: %s", s.error().debugDescription().c_str());
    selectAndScrollToCurrentPhoto(true);
    pf::LaunchTimeline::mark(pf::LaunchTimeline::kFullSizePhotoLoaded);
    updateMVViewWithMainScreenTexture();
    pf::LaunchTimeline::markWithNextFrame(pf::LaunchTimeline::kFullSizePhotoDrawn);
    pf::LaunchTimeline::markWithNextFrame(pf::LaunchTimeline::kPhotoDrawn);
    const cv::Size2d size = session->mainScreenTexture()->size();
    QVEventBus::post(QVImageEvent::imageLoadedWithSize(pf::Size{size.width, size.height}));
}

void QVMainViewController::loadFailed(const std::shared_ptr<pf::Object>& asset, const pf::Error& error,
                                      bool showAlertOnFailure) {
    if (asset != activeAsset_) return;
    setDisableMainScreenInteraction(true);
    if (error.domain() == QVErrorDomain && error.code() == QVErrorCodeCancelled) return;
    // The screen stays dimmed, but the bar would otherwise stay at the fraction the load had reached,
    // a stub that reads as a load still running. A next load starts it from 0 again.
    if (progressOverlay_) {
        progressOverlay_->progressView()->removeProgressAnimation();
        progressOverlay_->progressAnimationBehavior()->setProgress(0, false);
    }
    lastFailedAsset_ = asset;
    lastLoadError_ = error;
    MVLogError("%s", loadFailureMessage().c_str());
    if (loadingDemoPhoto_) failedDemoPhotos_.insert(*loadingDemoPhoto_);
    loadingDemoPhoto_.reset();
    if (loadingRememberedProject_) rememberedProjectFailed_ = true;
    loadingRememberedProject_ = false;
    if (showAlertOnFailure) showLoadFailedError();
    if (mvView_->viewForContentCoordinates() && showAlertOnFailure) return;
    // Nothing shows: what a launch opens comes back, the remembered project before a demo photo
    // (a photo given at the start that cannot be opened leaves the current photo current).
    loadInitialPhoto();
}

void QVMainViewController::showNoPhotoMessage(bool shown) {
    if (noPhotoMessageLabel_) noPhotoMessageLabel_->setHidden(!shown);
}

std::string QVMainViewController::loadFailureMessage() const {
    return qv_photoFailureMessage(lastFailedAsset_, lastLoadError_);
}

void QVMainViewController::showLoadFailedError() {
    presentAlert(QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(
        model_->featureCategory().value_or(QVCategory(QVCategoryMain)), loadFailureMessage()));
}

void QVMainViewController::setDisableMainScreenInteraction(bool disable) {
    if (disable == disableMainScreenInteraction_) return;
    disableMainScreenInteraction_ = disable;
    if (progressOverlay_) {
        auto behavior = progressOverlay_->progressAnimationBehavior();
        if (disable) {
            behavior->setDimming(true, true);
            behavior->showProgressAnimated(true);
        } else {
            behavior->hideProgressAnimated(true);
            behavior->setDimming(false, true);
        }
    }
    const double duration = progressOverlay_ ? progressOverlay_->progressAnimationBehavior()->fadingDuration() : 0;
    std::weak_ptr<QVMainViewController> weakSelf = self();
    pf::View::animateWithDuration(duration, [weakSelf, disable] {
        if (auto strong = weakSelf.lock()) strong->setTopBarButtonsEnabled(!disable);
    });
}

void QVMainViewController::setTopBarButtonsEnabled(bool enabled) {
    if (!topBarView_) return;
    if (enabled) {
        topBarView_->enableButton(QVMainTopBarButtonMenu);
        topBarView_->enableButton(QVMainTopBarButtonShare);
    } else {
        topBarView_->disableButton(QVMainTopBarButtonMenu);
        topBarView_->disableButton(QVMainTopBarButtonShare);
    }
}

void QVMainViewController::updateMVViewWithMainScreenTexture() {
    if (!session() || !mvView_) return;
    // The first feature screen over the photo then finds its output's storage and its drawing
    // surface made. A feature screen that is up holds them itself and hands them back when it
    // goes: its dismissal reserves the output's storage afterwards.
    if (!featureViewController()) {
        reserveFeatureScreenStorage();
        if (auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>(); queue && mvView_->eaglView())
            MVEAGLView::reserveRenderTarget(mvView_->eaglView()->drawableSize(), *queue);
    }
    if (mvView_->viewForContentCoordinates()) {
        mvView_->replaceContentWith(session()->mainScreenTexture());
        mvView_->setNeedsDisplayContent();
        // A canvas set up with a preview has the screen's gestures only once a photo is open.
        if (canvasGesturesInstalled_) return;
    } else {
        mvView_->setupWithContext(MVGLContext::currentContext(), session()->mainScreenTexture());
    }
    if (!canvasGesturesInstalled_) {
        canvasGesturesInstalled_ = true;
        addSingleTapGestureRecognizer();
        addMenuScreenEdgeMenuGestureRecognizer();
        updateMenuGestureRecognizers(view()->traitCollection());
    }
    // Setting up the canvas makes its own recognizers anew: the pane's keep their precedence.
    updateCanvasGestureDependencies();
}

void QVMainViewController::selectAndScrollToCurrentPhoto(bool scroll) {
    if (!activeAsset_) return;
    auto photos = std::dynamic_pointer_cast<QVFeatureItemCollection>(model_->itemForKeyPath(kPhotosKey));
    if (!photos) return;
    auto front = QVAssetFront::frontWithSourceAsset(activeAsset_, keyProjects_, savedProjects_);
    if (auto item = photos->selectableItemWithValue(pf::Value(front)))
        toolbarsViewController_->selectItem(item, scroll, false);
}
