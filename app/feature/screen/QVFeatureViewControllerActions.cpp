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
    if (std::find(hidden.begin(), hidden.end(), item) != hidden.end() || !stateBar()) return;
    if (enabled)
        stateBar()->enableItem(item);
    else
        stateBar()->disableItem(item);
    stateBar()->showItem(item);
}

void QVFeatureViewController::hideStateBarItem(std::uint64_t item) {
    if (stateBar()) stateBar()->hideItem(item);
}

void QVFeatureViewController::updateUndoRedoStateBarButtons() {
    const bool canUndo = featureUndoBehavior() && featureUndoBehavior()->canUndo();
    const bool canRedo = featureUndoBehavior() && featureUndoBehavior()->canRedo();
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
    const bool hasUndo = featureUndoBehavior() != nullptr;

    // Compare shows while there is something to compare with: a changed processor or a history.
    std::vector<std::string> compareKeys{"imageProcessorAtPassthroughState"};
    if (hasUndo) compareKeys.push_back("featureUndoBehavior.canUndo");
    observeAll(compareKeys, [](QVFeatureViewController& s) {
        if (s.imageProcessorAtPassthroughState() && !featureScreenCanUndo(s.featureUndoBehavior()))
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

// --- Flatten and reset.

void QVFeatureViewController::flattenPressed() {
    flatten();
    if (processorUndoBehavior()) processorUndoBehavior()->pushCustomStep(std::make_shared<QVFlattenPlaybackStep>());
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
    if (mvView()) mvView()->setNeedsDisplayContent();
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
    if (featureScreenCanUndo(featureUndoBehavior())) return true;
    return session_ && !featureScreenSameImage(imageProcessorInputTexture(), session_->mainScreenTexture());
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
