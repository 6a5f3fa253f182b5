// The state bar's buttons and what they do, flattening the result into the processor's input,
// and the two ways out of the screen.

#include <algorithm>
#include <functional>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/storage/playback/QVFlattenPlaybackStep.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Application.h"

namespace {
// The mask behaviour's state when the screen has one; a screen without one is never simple.
bool featureScreenMaskAtSimpleState(const pf::Object& screen) {
    auto value = screen.valueForKeyPath("maskBehavior.maskAtSimpleState");
    return value.ok() && value->boolValue();
}

bool featureScreenCanUndo(const std::shared_ptr<QVFeatureUndoBehavior>& behavior) {
    return behavior && behavior->canUndo();
}

// Whether two textures hold the same image. A copy carries its source's generation identifier,
// so equal identifiers settle it without reading pixels back.
bool featureScreenSameImage(const std::shared_ptr<MVTexture>& a, const std::shared_ptr<MVTexture>& b) {
    if (a == b) return true;
    if (!a || !b || a->size() != b->size() || a->pixelFormat() != b->pixelFormat()) return false;
    if (a->generationID() == b->generationID()) return true;
    const cv::Mat first = a->image(), second = b->image();
    return first.size() == second.size() && first.type() == second.type() &&
           cv::norm(first.reshape(1), second.reshape(1), cv::NORM_INF) == 0;
}
}  // namespace

// --- State bar buttons.

void QVFeatureViewController::showStateBarItem(std::uint64_t item, bool enabled) {
    const auto hidden = hiddenStateBarItems();
    if (std::find(hidden.begin(), hidden.end(), item) != hidden.end() || !stateBar_) return;
    if (enabled)
        stateBar_->enableItem(item);
    else
        stateBar_->disableItem(item);
    stateBar_->showItem(item);
}

void QVFeatureViewController::hideStateBarItem(std::uint64_t item) {
    if (stateBar_) stateBar_->hideItem(item);
}

void QVFeatureViewController::updateUndoRedoStateBarButtons() {
    const bool canUndo = featureUndoBehavior_ && featureUndoBehavior_->canUndo();
    const bool canRedo = featureUndoBehavior_ && featureUndoBehavior_->canRedo();
    if (!canUndo && !canRedo) {
        hideStateBarItem(QVStateBarItemUndo);
        hideStateBarItem(QVStateBarItemRedo);
        return;
    }
    showStateBarItem(QVStateBarItemUndo, canUndo);
    showStateBarItem(QVStateBarItemRedo, canRedo);
}

void QVFeatureViewController::createStateBarListeners() {
    stateBarObservations_.clear();
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    // Every notification counts: the undo behaviour announces its availability after the history
    // changed, so the value before and after such a notification read the same.
    auto listener = [weakSelf](void (*update)(QVFeatureViewController&)) {
        return [weakSelf, update](const pf::KeyValueChange&) {
            if (auto screen = weakSelf.lock()) update(*screen);
        };
    };
    auto observeAll = [&](const std::vector<std::string>& keyPaths, void (*update)(QVFeatureViewController&)) {
        for (const std::string& keyPath : keyPaths)
            stateBarObservations_.push_back(
                observe(keyPath, pf::ObservingOptions::Initial | pf::ObservingOptions::New, listener(update)));
    };
    const bool hasUndo = featureUndoBehavior_ != nullptr;

    // Compare shows while there is something to compare with: a changed processor or a history.
    std::vector<std::string> compareKeys{"imageProcessorAtPassthroughState"};
    if (hasUndo) compareKeys.push_back("featureUndoBehavior.canUndo");
    observeAll(compareKeys, [](QVFeatureViewController& s) {
        if (s.imageProcessorAtPassthroughState() && !featureScreenCanUndo(s.featureUndoBehavior_))
            s.hideStateBarItem(QVStateBarItemCompare);
        else
            s.showStateBarItem(QVStateBarItemCompare, true);
    });

    // Flatten only makes sense for a processor that leaves the photo alone at its defaults, and
    // only once it changes it.
    if (model_->hasFlatten() && imageProcessor_->classIsPassthroughForDefaultInputModel()) {
        std::vector<std::string> flattenKeys{"imageProcessorAtPassthroughState"};
        if (!model_->showsFlattenOnFirstChange() && qv_classOfProperty(objectClass(), "maskBehavior"))
            flattenKeys.push_back("maskBehavior.maskAtSimpleState");
        observeAll(flattenKeys, [](QVFeatureViewController& s) {
            if (s.imageProcessorAtPassthroughState() ||
                (!s.model_->showsFlattenOnFirstChange() && featureScreenMaskAtSimpleState(s)))
                s.hideStateBarItem(QVStateBarItemFlatten);
            else
                s.showStateBarItem(QVStateBarItemFlatten, true);
        });
    }

    if (hasUndo)
        observeAll({"featureUndoBehavior.canUndo", "featureUndoBehavior.canRedo"},
                   [](QVFeatureViewController& s) { s.updateUndoRedoStateBarButtons(); });
    else
        updateUndoRedoStateBarButtons();
}

void QVFeatureViewController::stateBarViewItemPressed(QVStateBarView&, std::uint64_t item) {
    switch (item) {
        case QVStateBarItemUndo:
            undoState();
            break;
        case QVStateBarItemRedo:
            redoState();
            break;
        case QVStateBarItemTrash:
            trashPressed();
            break;
        case QVStateBarItemFlatten:
            flattenPressed();
            break;
        case QVStateBarItemAdd:
            addPressed();
            break;
        default:
            break;
    }
}

// --- Undo and redo.

namespace {
// Puts the availability delegate back whichever way the history call leaves: a result that is an
// error, or an exception out of a step, reports neither "did" nor "failed".
struct FeatureScreenAvailabilityGuard {
    std::function<void()> restore;
    ~FeatureScreenAvailabilityGuard() { restore(); }
};
}  // namespace

void QVFeatureViewController::undoState() {
    if (!featureUndoBehavior_) return;
    auto behavior = featureUndoBehavior_;
    pf::Status status;
    {
        FeatureScreenAvailabilityGuard guard{[this] { restoreAvailabilityBehaviorDelegate(); }};
        status = behavior->undo();
    }
    if (!status) {
        MVLogError("Error on popping from undo stack: %s", status.error().debugDescription().c_str());
        return;
    }
    if (mvView_) mvView_->setNeedsDisplay();
}

void QVFeatureViewController::redoState() {
    if (!featureUndoBehavior_) return;
    auto behavior = featureUndoBehavior_;
    pf::Status status;
    {
        FeatureScreenAvailabilityGuard guard{[this] { restoreAvailabilityBehaviorDelegate(); }};
        status = behavior->redo();
    }
    if (!status) {
        MVLogError("Error on popping from undo stack: %s", status.error().debugDescription().c_str());
        return;
    }
    if (mvView_) mvView_->setNeedsDisplay();
}

// --- Flatten and reset.

void QVFeatureViewController::flattenPressed() {
    flatten();
    if (processorUndoBehavior_) processorUndoBehavior_->pushCustomStep(std::make_shared<QVFlattenPlaybackStep>());
}

void QVFeatureViewController::flatten() {
    const auto input = imageProcessorInputTexture();
    bringFeatureTextureUpToDate();
    MVAssert(featureTexture_ && input && featureTexture_->size() == input->size(),
             "Flatten is possible only when the size of the input texture is preserved");
    // Observers of the flattened texture and of the input ("imageProcessorInputTexture" follows
    // "flattenedTexture") hear of every flatten, also when the same texture takes new pixels.
    changeValue("flattenedTexture", [&] {
        if (flattenedTexture_) {
            featureTexture_->cloneTo(flattenedTexture_);
        } else {
            auto flattened = featureTexture_->clone();
            flattened->setUsingAlphaChannel(featureTexture_->usingAlphaChannel());
            flattenedTexture_ = std::move(flattened);
        }
    });
    // The preset thumbnails are made from the input.
    updateThumbnailRenderingParameters();
    deselectAllObjects();
    createAndValidateImageProcessor();
    resetFeature();
}

void QVFeatureViewController::resetFeature() {
    resetMask();
    resetImageProcessor();
    if (mvView_) mvView_->setNeedsDisplayContent();
}

void QVFeatureViewController::resetImageProcessor() {
    if (!imageProcessor_) return;
    if (presetBehavior_ && presetBehavior_->hasPresets())
        presetBehavior_->selectInitialPreset();
    else
        imageProcessor_->resetInputModel();
    setImageProcessorAtDefaultState(imageProcessor_->defaultInputModel() == imageProcessor_->inputModel());
}

// --- Accept and reject.

// A changed processor, a history to undo, or an input that is no longer the session's image. The
// input is compared by its pixels: undoing past a flatten copies the session's image back into
// the flattened texture, which is then another object holding the same photo.
bool QVFeatureViewController::featureMadeChanges() {
    if (imageProcessor_)
        setImageProcessorAtDefaultState(imageProcessor_->defaultInputModel() == imageProcessor_->inputModel());
    if (!imageProcessorAtPassthroughState()) return true;
    if (featureScreenCanUndo(featureUndoBehavior_)) return true;
    return session_ && !featureScreenSameImage(imageProcessorInputTexture(), session_->mainScreenTexture());
}

void QVFeatureViewController::featureTopBarDidAcceptChanges(QVFeatureTopBarView&) {
    if (isAcceptRenderingInBackground()) return;
    acceptWork_ = QVWorkInFlight::begin("keeping an accepted edit", kAcceptSecondsAtExit);
    if (presetBehavior_) presetBehavior_->setIgnoreThumbnailsTextureChanges(true);
    startAcceptProgress();
    if (acceptWithFullSizeResultInBackground()) return;
    restoreInjector();
    presentProgressBeforeBlocking();
    acceptChangesWithEditedTexture(featureTexture());
}

// The full-size result of a processor that drew only the screen so far takes long on a large
// photo: it renders on the GPU queue's thread with the canvas's context lent to it, while the
// window keeps drawing the progress over the last picture of the canvas. Touches wait meanwhile,
// so that nothing else reaches the processor; the delegate hears of the accept as it would have,
// once the result is there.
bool QVFeatureViewController::acceptWithFullSizeResultInBackground() {
    if (!featureTextureBehindScreen_ || !imageProcessor_ || !MVGLContext::currentContext()) return false;
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    if (!queue) return false;
    featureTextureBehindScreen_ = false;
    pf::Application::shared().beginIgnoringInteractionEvents();
    ignoringTouchesForAccept_ = true;
    const std::weak_ptr<QVFeatureViewController> weakSelf = self();
    auto processor = imageProcessor_;
    const bool partial = supportsPartialProcessing_;
    const cv::Size2d size = featureTexture_->size();
    acceptLoan_ = MVContextLoan::lend(
        queue,
        [processor, partial, size] {
            if (partial)
                dynamic_cast<MVPartialProcessing&>(*processor).processInRect(cv::Rect2d(cv::Point2d(), size));
            else
                processor->process();
        },
        [weakSelf](const pf::Status& rendered) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            screen->endAcceptInBackground();
            if (screen->mvView_) screen->mvView_->setNeedsDisplay();
            if (!rendered) {
                MVLogError("Rendering the accepted result failed: %s", rendered.error().debugDescription().c_str());
                screen->endAcceptProgress();
                if (screen->presetBehavior_) screen->presetBehavior_->setIgnoreThumbnailsTextureChanges(false);
                screen->featureTextureBehindScreen_ = true;
                screen->acceptFinished();
                screen->reportFailedAccept(rendered.error());
                return;
            }
            screen->restoreInjector();
            screen->acceptChangesWithEditedTexture(screen->featureTexture_);
        });
    return true;
}

void QVFeatureViewController::startAcceptProgress() {
    if (toolTipsBehavior_) toolTipsBehavior_->setYieldingToProgress(true);
    if (auto progress = progressAnimationBehavior()) progress->startAnimation();
}

void QVFeatureViewController::endAcceptProgress() {
    if (auto progress = progressAnimationBehavior()) progress->endAnimation();
    if (toolTipsBehavior_) toolTipsBehavior_->setYieldingToProgress(false);
}

// Takes the context back (waiting for the rendering when it still runs) and lets touches in.
void QVFeatureViewController::endAcceptInBackground() {
    if (acceptLoan_) {
        acceptLoan_->drain();
        acceptLoan_.reset();
    }
    if (ignoringTouchesForAccept_) {
        ignoringTouchesForAccept_ = false;
        pf::Application::shared().endIgnoringInteractionEvents();
    }
}

void QVFeatureViewController::reportFailedAccept(const pf::Error& error) {
    auto model = QVAlertModel::make();
    model->setKey("accept not rendered");
    model->setMessage("Your edit could not be applied to the whole photo (" + error.localizedDescription() +
                      "). Your changes are still here: please try again.");
    model->setButtonsText({{QVAlertButtonTop, "OK"}});
    if (auto category = model_ ? model_->featureCategory() : std::nullopt) model->setCategory(*category);
    presentViewController(QVAlertViewController::make(model), true);
}

// The progress must be on screen before the delegate's work blocks the main thread: one frame
// is drawn now instead of at the next refresh.
void QVFeatureViewController::presentProgressBeforeBlocking() {
    if (view()->window()) pf::RenderServer::shared().renderFrame();
}

void QVFeatureViewController::acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) {
    if (auto d = delegate()) d->featureViewControllerAcceptedChanges(*this, texture, featureMadeChanges());
}

void QVFeatureViewController::featureTopBarDidRejectChanges(QVFeatureTopBarView&) {
    restoreInjector();
    rejectChanges();
}

void QVFeatureViewController::rejectChanges() {
    if (auto d = delegate()) d->featureViewControllerRejectedChanges(*this);
}
