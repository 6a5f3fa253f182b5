/*
 * Loads one photo at a time onto the main screen and moves the screen between dimmed, open and
 * empty. The launch, demo photo and session sheet paths all lead to loadAsset, which requests a
 * session and, over an empty canvas, lets a reduced decode run before the full-size load. The
 * request's handlers go through finishLoad to loadSucceeded or loadFailed, and a failure may start
 * the next load through loadInitialPhoto. activeAsset_ says which load counts, so a result for
 * another asset is dropped. Callbacks reach the object through weak_from_this, so a shared_ptr
 * must own it.
 */
#include "app/shell/screen/QVMainScreenPhotoOpening.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVEAGLView.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVError.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRandom.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVImageEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/assets/QVPhotoFailureMessage.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/shell/screen/QVMainScreenAlerts.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/LaunchTimeline.h"
#include "platform/graphics/Screen.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/ui/controllers/AlertAction.h"

// The host is kept by reference and used from load callbacks and animations, so it must outlive
// this object.
QVMainScreenPhotoOpening::QVMainScreenPhotoOpening(Host& host, std::shared_ptr<QVMainScreenAlerts> alerts,
                                                   Projects projects)
    : host_(host), alerts_(std::move(alerts)), projects_(std::move(projects)) {}

// The active operation is cancelled but not forgotten here: finishLoad clears the pointer when the
// operation reports its end, or the next loadAsset does.
void QVMainScreenPhotoOpening::cancel() {
    if (activeImageRequestOperation_) activeImageRequestOperation_->cancel();
    cancelScreenSizedPreview();
}

// --- The workflow.

void QVMainScreenPhotoOpening::loadInitialPhoto() {
    // loadFailed calls back into this method. Once it has set rememberedProjectFailed_, this
    // branch is skipped and a demo photo is picked instead.
    if (!rememberedProjectFailed_ && projects_.activeProject && projects_.activeProject->activeProject()) {
        const auto remembered = projects_.activeProject->activeProject();
        // No alert is asked for, so a failure of the remembered project moves on without one, even
        // when the canvas already shows something.
        loadAsset(remembered, false);
        // Set after loadAsset, which forgets what an earlier load was.
        loadingRememberedProject_ = activeAsset_ == remembered;
        return;
    }
    loadRandomDemoPhoto();
}

std::vector<std::string> QVMainScreenPhotoOpening::demoPhotos() {
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload, a bundle directory that cannot be opened gives an empty range,
    // so the caller sees no demo photos instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path(), error)) {
        const std::string name = entry.path().filename().string();
        // A search from position 0 can match only at the start: "DemoPhoto2.jpg" is taken,
        // "MyDemoPhoto2.jpg" is not. The extension is not checked.
        if (name.rfind(kDemoPhotoPrefix, 0) == 0) names.push_back(name);
    }
    // The directory's own order is unspecified; the name order is the listing order.
    std::sort(names.begin(), names.end());
    return names;
}

// Picks among the demo photos not yet marked as failed. With three in the bundle, one marked
// failure leaves two to draw from and a second leaves one; after the third the list is empty.
// loadFailed marks the name and, when nothing is on the canvas, comes back here through
// loadInitialPhoto.
void QVMainScreenPhotoOpening::loadRandomDemoPhoto() {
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
        // The screen stays dimmed and the message stays up until loadSucceeded undoes both, for
        // instance after a photo is picked in the strip.
        setDisableMainScreenInteraction(true);
        host_.openingShowNoPhotoMessage(true);
        return;
    }
    auto random = MVRandom::random();
    // The empty check above keeps the bound at 1 or more. With two candidates the index is 0 or 1.
    const auto index = random->randomUnsignedIntegerBelow(std::uint32_t(candidates.size()));
    loadDemoPhotoNamed(candidates[index]);
}

void QVMainScreenPhotoOpening::loadDemoPhotoNamed(const std::string& name) {
    auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(1, name));
    // With the alert on, a failure while the canvas shows something leaves that content there;
    // over an empty canvas loadFailed goes on to the next choice.
    loadAsset(asset, true);
    // Set after loadAsset, which forgets the demo photo of an earlier load.
    if (activeAsset_ == asset) loadingDemoPhoto_ = name;
}

// Ends the running load, then asks QVSession for a request whose handlers carry the asset they
// were made for. The fields are reset before the request is made because the handlers may run
// inside sessionWithAsset, and they would otherwise meet the state of the earlier load.
void QVMainScreenPhotoOpening::loadAsset(const std::shared_ptr<pf::Object>& asset, bool showAlertOnFailure) {
    // Once this is cleared, showScreenSizedPreview can take an open session as the sign that the
    // full-size photo has already arrived.
    host_.openingSetSession(nullptr);
    std::shared_ptr<pf::Object> toLoad = asset;
    if (auto front = std::dynamic_pointer_cast<QVAssetFront>(asset)) toLoad = front->representativeAsset();
    // For a QVAssetFront this is its representative asset, not the front itself, so every later
    // comparison has to use the resolved asset.
    activeAsset_ = toLoad;
    loadingDemoPhoto_.reset();
    loadingRememberedProject_ = false;
    if (auto overlay = host_.openingProgressOverlay()) overlay->progressAnimationBehavior()->setProgress(0, false);
    // The load it replaces ends now, so none of its late callbacks can touch this one.
    if (auto previous = std::move(activeImageRequestOperation_)) previous->cancel();
    activeImageRequestOperation_.reset();
    cancelScreenSizedPreview();
    // A replaced load that was still waiting for its preview ends as cancelled, as a started one.
    startFullSizeLoadAfterPreview();

    // The operation as the callbacks know it: only the load that is still the active one clears
    // the active operation when it ends.
    auto operation = std::make_shared<std::weak_ptr<QVImageRequestOperation>>();
    std::weak_ptr<QVMainScreenPhotoOpening> weakSelf = weak_from_this();
    // The handlers are built before the operation exists, so they share a cell that is filled once
    // the operation is returned. The cell is weak so that the handlers do not keep the operation
    // alive.
    auto made = QVSession::sessionWithAsset(
        toLoad,
        [weakSelf, toLoad, operation](std::shared_ptr<QVSession> session) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // Goes before loadFailed in particular, which may start another load: the ended
            // operation is then no longer the active one, and loadAsset does not cancel it.
            strong->finishLoad(operation);
            strong->loadSucceeded(toLoad, session);
        },
        [weakSelf, toLoad, operation, showAlertOnFailure](const pf::Error& error) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            strong->finishLoad(operation);
            strong->loadFailed(toLoad, error, showAlertOnFailure);
        },
        [weakSelf, toLoad](double fraction) {
            auto strong = weakSelf.lock();
            // A late fraction from a replaced load must not move the new load's bar. Dimming waits
            // for the first fraction, so a load that succeeds without reporting one does not dim
            // the screen.
            if (!strong || strong->activeAsset_ != toLoad) return;
            if (!strong->disableMainScreenInteraction_) strong->setDisableMainScreenInteraction(true);
            if (auto overlay = strong->host_.openingProgressOverlay())
                overlay->progressAnimationBehavior()->setProgress(fraction, true);
        },
        projects_.savedProjects, projects_.unsavedProjects, projects_.keyProjects);
    if (!made) return;  // Opened at once: the handlers have run.
    *operation = made;
    // Two members now hold the same operation: this one until it ends or is replaced,
    // fullSizeLoadAfterPreview_ only until it is started.
    activeImageRequestOperation_ = made;
    fullSizeLoadAfterPreview_ = made;
    const auto canvas = host_.openingCanvas();
    // The full-size load starts right away when there is no canvas, when the canvas already shows
    // something, or when no reduced decode was started. Otherwise the preview's handlers start it.
    if (!(canvas && !canvas->viewForContentCoordinates() && startScreenSizedPreview(toLoad)))
        startFullSizeLoadAfterPreview();
}

// Moving the pointer out empties the member, so the operation is started once although several
// paths call this: the direct start, a shown or dropped preview, a failed preview and a
// replacement.
void QVMainScreenPhotoOpening::startFullSizeLoadAfterPreview() {
    if (auto waiting = std::move(fullSizeLoadAfterPreview_)) waiting->start();
}

bool QVMainScreenPhotoOpening::startScreenSizedPreview(const std::shared_ptr<pf::Object>& asset) {
    const auto* source = dynamic_cast<const QVAsset*>(asset.get());
    if (!source) return false;
    // The canvas's pixels; before the first layout, the screen's.
    const auto canvas = host_.openingCanvas();
    if (!canvas) return false;
    pf::Size points = canvas->bounds().size;
    // The negated test sends a NaN size to the screen's size too, as it does a zero one.
    if (!(points.width > 0 && points.height > 0)) points = pf::Screen::mainScreen()->boundsSize();
    // The longer side serves both orientations, and rounding up avoids asking for less than the
    // canvas has: 375 by 647.5 points at scale 3 gives 647.5 * 3 = 1942.5, so 1943 pixels.
    const double side = std::ceil(std::max(points.width, points.height) * pf::Screen::mainScreen()->scale());
    if (!(side > 0)) return false;
    std::weak_ptr<QVMainScreenPhotoOpening> weakSelf = weak_from_this();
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
            // cancelScreenSizedPreview empties the member before it calls cancel, so a failure
            // reported from that call does not match here and starts nothing.
            if (!strong || strong->previewImageRequestOperation_ != made->lock()) return;
            strong->previewImageRequestOperation_.reset();
            strong->startFullSizeLoadAfterPreview();
        });
    if (!preview) return false;
    *made = preview;
    // Stored before the start, because the handlers compare against this member or clear it and
    // could run while start is still on the stack.
    previewImageRequestOperation_ = preview;
    preview->start();
    return true;
}

// The preview's success handler ends here. It either draws the reduced photo or drops it, and the
// waiting full-size load starts in both cases.
void QVMainScreenPhotoOpening::showScreenSizedPreview(const std::shared_ptr<pf::Object>& asset,
                                                      const std::shared_ptr<pf::Image>& image) {
    previewImageRequestOperation_.reset();
    // Whatever becomes of the preview, the full-size load goes on once this returns.
    struct StartFullSize {
        QVMainScreenPhotoOpening& screen;
        // Running in a destructor covers the early returns below as well as the normal end. On the
        // normal path it comes after setupWithContext, so the full-size decode does not compete
        // with the upload of the reduced photo.
        ~StartFullSize() { screen.startFullSizeLoadAfterPreview(); }
    } startFullSize{*this};
    // Only while its load still runs and the canvas is still empty.
    const auto canvas = host_.openingCanvas();
    // loadSucceeded sets the session and finishLoad clears the active operation, so either one
    // shows that the full-size load has ended. Drawing after that would put the reduced photo over
    // its result.
    if (asset != activeAsset_ || host_.openingSession() || !activeImageRequestOperation_ || !canvas ||
        canvas->viewForContentCoordinates() || !image)
        return;
    std::shared_ptr<MVTexture> texture;
    try {
        texture = MVTexture::textureWithUIImage(qv_rgbaImage(image));
    } catch (const std::exception& error) {  // the GL layer raises a texture the GPU cannot make
        // Only the preview is lost: the full-size load still starts as this returns and reports
        // its own outcome.
        MVLogError("The photo's preview could not be uploaded: %s", error.what());
        return;
    }
    if (!texture) return;
    canvas->setupWithContext(MVGLContext::currentContext(), texture);
    canvas->setNeedsDisplayContent();
    pf::LaunchTimeline::markWithNextFrame(pf::LaunchTimeline::kReducedPhotoDrawn);
    pf::LaunchTimeline::markWithNextFrame(pf::LaunchTimeline::kPhotoDrawn);
}

// Does nothing when no preview is running. The waiting full-size load is not started here; that is
// left to the caller.
void QVMainScreenPhotoOpening::cancelScreenSizedPreview() {
    if (auto preview = std::move(previewImageRequestOperation_)) preview->cancel();
}

// Compares operations rather than assets, so a replaced load that ends late leaves the newer one
// in place. An empty cell, as when the handlers run inside sessionWithAsset, matches nothing.
// Cancelling the preview keeps a slow reduced decode from arriving after its full-size load has
// ended.
void QVMainScreenPhotoOpening::finishLoad(const std::shared_ptr<std::weak_ptr<QVImageRequestOperation>>& operation) {
    auto finished = operation->lock();
    if (finished && finished == activeImageRequestOperation_) {
        activeImageRequestOperation_.reset();
        cancelScreenSizedPreview();
    }
}

void QVMainScreenPhotoOpening::loadSucceeded(const std::shared_ptr<pf::Object>& asset,
                                             const std::shared_ptr<QVSession>& session) {
    // The user may have picked another photo while this one loaded; the late session is dropped
    // and the newer load keeps the screen.
    if (asset != activeAsset_) return;
    loadingDemoPhoto_.reset();
    host_.openingShowNoPhotoMessage(false);
    setDisableMainScreenInteraction(false);
    // loadAsset cleared the session, so it has to be set again before the strip selects it and the
    // screen shows it.
    host_.openingSetSession(session);
    // loadInitialPhoto reads this project back. A failure to store it is only logged, since the
    // photo itself has opened.
    if (projects_.activeProject && session->project())
        if (pf::Status s = projects_.activeProject->setActiveProject(session->project()); !s)
            MVLogError("Could not remember the open project: %s", s.error().description().c_str());
    host_.openingSelectCurrentPhoto(true);
    pf::LaunchTimeline::mark(pf::LaunchTimeline::kFullSizePhotoLoaded);
    host_.openingShowSession();
    pf::LaunchTimeline::markWithNextFrame(pf::LaunchTimeline::kFullSizePhotoDrawn);
    pf::LaunchTimeline::markWithNextFrame(pf::LaunchTimeline::kPhotoDrawn);
    // The session must have its main screen texture by now, as it is used without a check. The
    // event goes out last, so its receivers find the session already set and shown.
    const cv::Size2d size = session->mainScreenTexture()->size();
    QVEventBus::post(QVImageEvent::imageLoadedWithSize(pf::Size{size.width, size.height}));
}

void QVMainScreenPhotoOpening::loadFailed(const std::shared_ptr<pf::Object>& asset, const pf::Error& error,
                                          bool showAlertOnFailure) {
    if (asset != activeAsset_) return;
    setDisableMainScreenInteraction(true);
    // A cancelled load does not count as a failure: it brings no alert and no fallback, and its
    // asset is not barred from another try.
    if (error.domain() == QVErrorDomain && error.code() == QVErrorCodeCancelled) return;
    // The screen stays dimmed, but the bar would otherwise stay at the fraction the load had reached,
    // a stub that reads as a load still running. A next load starts it from 0 again.
    if (auto overlay = host_.openingProgressOverlay()) {
        overlay->progressView()->removeProgressAnimation();
        overlay->progressAnimationBehavior()->setProgress(0, false);
    }
    // Both fields are set before loadFailureMessage is called, because it builds the text for the
    // log and for the alert from them.
    lastFailedAsset_ = asset;
    lastLoadError_ = error;
    MVLogError("%s", loadFailureMessage().c_str());
    // These marks decide what loadInitialPhoto may still try: a demo photo's name joins the failed
    // set, and the remembered project sets its flag. A photo picked in the strip has neither mark,
    // so it can be tried again.
    if (loadingDemoPhoto_) failedDemoPhotos_.insert(*loadingDemoPhoto_);
    loadingDemoPhoto_.reset();
    if (loadingRememberedProject_) rememberedProjectFailed_ = true;
    loadingRememberedProject_ = false;
    // The alert takes its text before the fallback starts, since a fallback that fails overwrites
    // the asset and error the text comes from.
    if (showAlertOnFailure) showLoadFailedError();
    // The fallback is skipped only when both hold: something is on the canvas and an alert was
    // asked for. A silent load, such as the source photo after its session was deleted, falls back
    // even over a filled canvas.
    if (const auto canvas = host_.openingCanvas(); canvas && canvas->viewForContentCoordinates() && showAlertOnFailure)
        return;
    // Nothing shows: what a launch opens comes back, the remembered project before a demo photo
    // (a photo given at the start that cannot be opened leaves the current photo current).
    loadInitialPhoto();
}

std::string QVMainScreenPhotoOpening::loadFailureMessage() const {
    return qv_photoFailureMessage(lastFailedAsset_, lastLoadError_);
}

void QVMainScreenPhotoOpening::showLoadFailedError() {
    alerts_->presentAlert(QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(
        host_.openingFeatureCategory().value_or(QVCategory(QVCategoryMain)), loadFailureMessage()));
}

void QVMainScreenPhotoOpening::setDisableMainScreenInteraction(bool disable) {
    // Repeated calls with the same value, such as loadFailed after a progress report has already
    // dimmed the screen, must not restart the fades.
    if (disable == disableMainScreenInteraction_) return;
    disableMainScreenInteraction_ = disable;
    const auto overlay = host_.openingProgressOverlay();
    if (overlay) {
        auto behavior = overlay->progressAnimationBehavior();
        if (disable) {
            behavior->setDimming(true, true);
            behavior->showProgressAnimated(true);
        } else {
            behavior->hideProgressAnimated(true);
            behavior->setDimming(false, true);
        }
    }
    // The buttons change over the overlay's own fading time so that both move together. Without an
    // overlay the duration is 0.
    const double duration = overlay ? overlay->progressAnimationBehavior()->fadingDuration() : 0;
    std::weak_ptr<QVMainScreenPhotoOpening> weakSelf = weak_from_this();
    pf::View::animateWithDuration(duration, [weakSelf, disable] {
        if (auto strong = weakSelf.lock()) strong->setTopBarButtonsEnabled(!disable);
    });
}

void QVMainScreenPhotoOpening::setTopBarButtonsEnabled(bool enabled) {
    const auto topBar = host_.openingTopBar();
    if (!topBar) return;
    if (enabled) {
        topBar->enableButton(QVMainTopBarButtonMenu);
        topBar->enableButton(QVMainTopBarButtonShare);
    } else {
        topBar->disableButton(QVMainTopBarButtonMenu);
        topBar->disableButton(QVMainTopBarButtonShare);
    }
}

// --- The session action sheet.

pf::AlertControllerStyle QVMainScreenPhotoOpening::preferredStyle() const {
    return mv_isPadIdiom(*pf::Device::currentDevice()) ? pf::AlertControllerStyle::Alert
                                                       : pf::AlertControllerStyle::ActionSheet;
}

// Shows a sheet only when the front's representative asset is a project with edits; for other
// photos the call does nothing. Delete and unlink both end by loading the project's source photo
// without an alert.
void QVMainScreenPhotoOpening::showSessionActionSheetIfNeeded(const std::shared_ptr<QVAssetFront>& assetFront) {
    if (!assetFront) return;
    auto project = std::dynamic_pointer_cast<QVProject>(assetFront->representativeAsset());
    if (!project || !project->hasEdits()) return;
    auto sheet = pf::AlertController::make(std::nullopt, std::nullopt, preferredStyle());
    std::weak_ptr<QVMainScreenPhotoOpening> weakSelf = weak_from_this();
    sheet->addAction(pf::AlertAction::make(QVMainScreenAlerts::localizedText("Delete Session"),
                                           pf::AlertActionStyle::Destructive, [weakSelf, project](pf::AlertAction&) {
                                               auto strong = weakSelf.lock();
                                               if (!strong) return;
                                               // The handler holds the project itself, so its
                                               // source asset can still be asked for after the
                                               // stores have dropped it.
                                               strong->deleteProject(project);
                                               strong->loadAsset(project->sourceAsset(), false);
                                           }));
    // Unlinking needs a source that is not itself a project; when it is one, delete and cancel are
    // the only choices.
    if (!std::dynamic_pointer_cast<QVProject>(assetFront->sourceAsset()))
        sheet->addAction(pf::AlertAction::make(QVMainScreenAlerts::localizedText("Unlink Session"),
                                               pf::AlertActionStyle::Default, [weakSelf, project](pf::AlertAction&) {
                                                   auto strong = weakSelf.lock();
                                                   if (!strong) return;
                                                   strong->unlinkProject(project);
                                                   strong->loadAsset(project->sourceAsset(), false);
                                               }));
    sheet->addAction(pf::AlertAction::make(QVMainScreenAlerts::localizedText("Cancel"), pf::AlertActionStyle::Cancel));
    alerts_->presentAlert(sheet);
}

// Removes only the key entry found through the source asset. The project stays in the saved and
// unsaved stores.
void QVMainScreenPhotoOpening::unlinkProject(const std::shared_ptr<QVProject>& project) {
    if (projects_.keyProjects) projects_.keyProjects->removeKeyProjectForAsset(project->sourceAsset());
}

// The link goes first, then both stores are tried, since nothing here says which of them holds the
// project. A removal that fails is logged and does not stop the other, and the caller is not told.
void QVMainScreenPhotoOpening::deleteProject(const std::shared_ptr<QVProject>& project) {
    unlinkProject(project);
    if (projects_.unsavedProjects)
        if (pf::Status s = projects_.unsavedProjects->removeProject(project); !s)
            MVLogError("Could not remove the session: %s", s.error().description().c_str());
    if (projects_.savedProjects)
        if (pf::Status s = projects_.savedProjects->removeProject(project); !s)
            MVLogError("Could not remove the session: %s", s.error().description().c_str());
}
