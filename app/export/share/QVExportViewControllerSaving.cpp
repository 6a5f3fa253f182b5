/*
 * Runs the two ways of saving to the device and reports how sharing ends. A single photo moves
 * through a chain of completions: the selector animates, the label and overlay slide into place,
 * the sharer saves, and the delegate is then asked to close the screen. Several photos start at
 * once behind the progress view with the destinations disabled, and per-photo callbacks drive the
 * progress until the saving state is undone. The two paths share the current sharer and a few
 * state flags, and their callbacks hold the screen weakly, so a late one does nothing to a screen
 * that is gone.
 */
#include "app/export/share/QVExportViewController.h"

#include <algorithm>

#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/QVExportTitles.h"
#include "app/export/share/QVExportScreenSupport.h"
#include "app/export/sharers/QVAvailableSharerClassesCollection.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/ProgressView.h"

// The share screen's saving: one photo saved with the "saved" label shown over the screen, several
// saved behind a progress bar, and the alert when saving or sharing fails.

// --- Saving.

void QVExportViewController::saveToDevice() {
    // The mode decides, not the number of photos: a single photo picked in the multiple-photo look
    // still goes through the progress view.
    if (sharingMultipleImages_)
        saveMultipleImagesWithProgressView();
    else
        saveSingleImageAndClose();
}

void QVExportViewController::saveSingleImageAndClose() {
    // Cleared for each attempt, or an earlier failure would keep a later successful save from
    // reading "Saved".
    saveFailed_ = false;
    auto weak = weakSelf();
    hideViewAndShowSaveLabelWithCompletion([weak] {
        auto strong = weak.lock();
        if (!strong || !strong->sharer_) return;
        auto weakAgain = strong->weakSelf();
        // Saving starts only after the banner's animation has ended. The screen is passed as the
        // delegate, through which the sharer can present controllers and report processed photos.
        strong->sharer_->shareWithCompletion(
            [weakAgain](bool success, const std::optional<pf::Error>& error) {
                auto screen = weakAgain.lock();
                if (!screen) return;
                auto close = [weakAgain] {
                    // The screen only announces that it is done. The local shared pointer keeps it
                    // alive even if the owner drops it during this call.
                    if (auto s = weakAgain.lock())
                        if (auto delegate = s->delegate()) delegate->exportViewControllerDidClose(*s);
                };
                // A failed save never reads "Saved": the user sees why, then the screen goes.
                if (!success) screen->saveFailed_ = true;
                // The failure flag must be set before this call, because `close` may run at once
                // and hiding the label reads the flag.
                screen->sharerDidFinish(success, error, close);
            },
            std::dynamic_pointer_cast<QVSharerDelegate>(strong->shared_from_this()));
    });
}

// Wraps the cause in a user-facing error whose code depends on the destination: saving failed for
// the device, external application failed for the others. `then` runs on both paths, so a caller
// waiting to close is not left hanging when no alert can be shown.
void QVExportViewController::showShareFailure(const pf::Error& error, Completion then) {
    const long code = isSaveSharer() ? QVErrorCodeSavingFailed : QVErrorCodeExternalApplicationFailed;
    const std::string message = qv_userFacingError(error, code).localizedDescription();
    auto model = QVAlertModel::make();
    model->setKey("share failed");
    model->setMessage(message);
    model->setButtonsText({{QVAlertButtonTop, qvExportLocalizedText("OK")}});
    model->setCategory(QVCategory(QVCategoryMain));
    auto alert = QVAlertViewController::make(model);
    auto root = viewIfLoaded();
    if (!root || !root->window()) {
        MVLogWarning("The share screen is not on screen; the failure is not shown: %s", message.c_str());
        if (then) then();
        return;
    }
    // The base class must be named: the two-argument presentViewController declared here for
    // sharers hides the three-argument one.
    pf::ViewController::presentViewController(alert, true, {});
    if (then) then();
}

// Runs in two stages, first the selector's animation, then the banner's. `completion` is moved
// from one stage to the next, which is why the first lambda is mutable; it is dropped if the
// screen is gone after the first stage.
void QVExportViewController::hideViewAndShowSaveLabelWithCompletion(Completion completion) {
    sharingVisible_ = false;
    auto weak = weakSelf();
    animateSelectorViewWithCompletion(
        [weak, completion = std::move(completion)]() mutable {
            auto strong = weak.lock();
            if (!strong) return;
            // Settles pending layout first, so that the later animation moves just what the new
            // constraints change.
            strong->view()->layoutIfNeeded();
            strong->saveLabel_->setHidden(false);
            strong->saveLabel_->setText(qv_exportTitleSaving());
            pf::View* label = strong->saveLabel_.get();
            pf::View* container = strong->visibleContainerView_.get();
            pf::View* overlay = strong->imageOverlayView_.get();
            const double height = strong->savedLabelHeight();
            // The old constraints have to go first, or they would compete with the new ones. The
            // same set serves both default and vertical compact traits.
            qv_uninstallAllConstraints(*label);
            auto shown = [label, container, height](QVConstraintMaker& make) {
                make.add(label->leftAnchor().constraintEqualTo(container->leftAnchor()));
                make.add(label->rightAnchor().constraintEqualTo(container->rightAnchor()));
                make.add(label->topAnchor().constraintEqualTo(container->topAnchor()));
                make.add(label->heightAnchor().constraintEqualToConstant(height));
            };
            (void)qv_makeDefaultConstraints(*label, shown, shown);
            // The overlay keeps the container's full height but starts at the label's bottom, so
            // it is pushed down, not shrunk: with a container 800 high and a label 60 high it
            // spans 60 to 860.
            qv_uninstallAllConstraints(*overlay);
            auto under = [overlay, container, label](QVConstraintMaker& make) {
                make.add(overlay->leftAnchor().constraintEqualTo(container->leftAnchor()));
                make.add(overlay->rightAnchor().constraintEqualTo(container->rightAnchor()));
                make.add(overlay->heightAnchor().constraintEqualTo(container->heightAnchor()));
                make.add(overlay->topAnchor().constraintEqualTo(label->bottomAnchor()));
            };
            (void)qv_makeDefaultConstraints(*overlay, under, under);
            pf::View::animateWithDuration(
                qv_mainMenuAnimationDuration(),
                [weak] {
                    // Laying out inside the animation block is what turns the constraint changes
                    // into movement.
                    if (auto s = weak.lock()) s->view()->layoutIfNeeded();
                },
                [completion = std::move(completion)](bool) {
                    if (completion) completion();
                });
        },
        1, qv_mainMenuAnimationDuration());
}

void QVExportViewController::hideSaveLabelWithCompletion(Completion completion) {
    auto weak = weakSelf();
    pf::View::animateWithDuration(
        qv_mainMenuAnimationDuration(), animationLongDelay(), pf::ViewAnimationOptions{},
        [weak] {
            auto strong = weak.lock();
            if (!strong) return;
            // After a failure the text stays as it was while the label fades.
            if (!strong->saveFailed_) strong->saveLabel_->setText(qv_exportTitleSaved());
            strong->saveLabel_->setAlpha(0);
            strong->imageOverlayView_->setAlpha(0);
        },
        [completion = std::move(completion)](bool) {
            if (completion) completion();
        });
}

void QVExportViewController::saveMultipleImagesWithProgressView() {
    savingMultipleImages_ = true;
    // The photos start loading at once, while the progress comes in: the work runs off the main
    // thread and does not wait for the animation.
    savingProgressView_->showProgressViewAnimatedWithCompletion(nullptr);
    // Comes before share() so that no destination can be chosen once the work has begun.
    disableAllSharerViewModels();
    share();
}

void QVExportViewController::disableAllSharerViewModels() {
    const auto& available = availableSharerClassesCollection_->availableSharerClasses();
    std::vector<std::shared_ptr<QVSharerViewModel>> changed;
    for (const auto& model : sharerViewModels_->models()) {
        // The old state is read before it is cleared below. Every model is disabled, but only
        // those that were enabled and have an available class are reloaded; a second call in a row
        // therefore reloads nothing.
        if (model->enabled() &&
            std::find(available.begin(), available.end(), model->sharerClass()) != available.end())
            changed.push_back(model);
        model->setEnabled(false);
    }
    if (!changed.empty()) dataSource_->reloadDataForSharerViewModels(changed);
}

void QVExportViewController::endMultipleImagesSaving() {
    auto weak = weakSelf();
    savingProgressView_->hideProgressViewAnimatedWithCompletion([weak] {
        auto strong = weak.lock();
        if (!strong) return;
        // The saving state lasts until the progress view has been hidden; only then are the view
        // models disabled for the save refreshed.
        strong->savingMultipleImages_ = false;
        strong->updateSharerViewModels();
    });
}

void QVExportViewController::assetProcessed(std::size_t index) {
    // Also guards the division below against a zero count.
    if (assetsToShare_.empty()) return;
    // `index` counts from zero, so index 2 of 4 photos gives 3/4 = 0.75. The cap holds the result
    // at 1 if an index runs past the list.
    const double progress = std::min(1.0, static_cast<double>(index + 1) / static_cast<double>(assetsToShare_.size()));
    if (isSaveSharer()) {
        auto weak = weakSelf();
        savingProgressView_->progress(progress, [weak] {
            if (auto strong = weak.lock()) strong->endMultipleImagesSaving();
        });
    } else if (sharingMultipleImages_) {
        auto weak = weakSelf();
        pf::View::animateWithDuration(qv_mainMenuAnimationDuration(), [weak, progress] {
            auto strong = weak.lock();
            if (!strong) return;
            strong->shareLoadingProgressView_->setAlpha(1);
            strong->shareLoadingProgressView_->setProgress(static_cast<float>(progress), true);
        });
        // The last photo, index 2 of 3 for example, also fades the bar out after a delay of 0.4,
        // leaving the full bar visible for a moment.
        if (index + 1 >= assetsToShare_.size()) {
            pf::View::animateWithDuration(
                qv_mainMenuAnimationDuration(), animationDelay(), pf::ViewAnimationOptions{},
                [weak] {
                    if (auto strong = weak.lock()) strong->shareLoadingProgressView_->setAlpha(0);
                },
                {});
        }
    }
}
