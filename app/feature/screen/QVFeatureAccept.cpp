#include "app/feature/screen/QVFeatureAccept.h"

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/projects/QVSession.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Application.h"

namespace {
// Whether two textures hold the same image. A copy carries its source's generation identifier,
// so equal identifiers settle it without reading pixels back.
bool featureAcceptSameImage(const std::shared_ptr<MVTexture>& a, const std::shared_ptr<MVTexture>& b) {
    if (a == b) return true;
    if (!a || !b || a->size() != b->size() || a->pixelFormat() != b->pixelFormat()) return false;
    if (a->generationID() == b->generationID()) return true;
    const cv::Mat first = a->image(), second = b->image();
    return first.size() == second.size() && first.type() == second.type() &&
           cv::norm(first.reshape(1), second.reshape(1), cv::NORM_INF) == 0;
}
}  // namespace

// A changed processor, a history to undo, or an input that is no longer the session's image. The
// input is compared by its pixels: undoing past a flatten copies the session's image back into
// the flattened texture, which is then another object holding the same photo.
bool QVFeatureAccept::madeChanges() {
    if (const auto& processor = screen_.imageProcessor())
        screen_.setImageProcessorAtDefaultState(processor->defaultInputModel() == processor->inputModel());
    if (!screen_.imageProcessorAtPassthroughState()) return true;
    if (const auto& undo = screen_.featureUndoBehavior(); undo && undo->canUndo()) return true;
    const auto& session = screen_.session();
    return session && !featureAcceptSameImage(screen_.imageProcessorInputTexture(), session->mainScreenTexture());
}

void QVFeatureAccept::accept() {
    if (isRenderingInBackground()) return;
    work_ = QVWorkInFlight::begin("keeping an accepted edit", kSecondsAtExit);
    if (const auto& presets = screen_.presetBehavior()) presets->setIgnoreThumbnailsTextureChanges(true);
    screen_.startAcceptProgress();
    if (acceptWithFullSizeResultInBackground()) return;
    screen_.restoreInjector();
    presentProgressBeforeBlocking();
    screen_.acceptChangesWithEditedTexture(screen_.featureTexture());
}

// The full-size result of a processor that drew only the screen so far takes long on a large
// photo: it renders on the GPU queue's thread with the canvas's context lent to it, while the
// window keeps drawing the progress over the last picture of the canvas. Touches wait meanwhile,
// so that nothing else reaches the processor; the delegate hears of the accept as it would have,
// once the result is there.
bool QVFeatureAccept::acceptWithFullSizeResultInBackground() {
    const auto& target = screen_.featureTextureTarget();
    if (!screen_.featureTextureBehindScreen() || !screen_.imageProcessor() || !MVGLContext::currentContext())
        return false;
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    if (!queue) return false;
    screen_.setFeatureTextureBehindScreen(false);
    pf::Application::shared().beginIgnoringInteractionEvents();
    ignoringTouches_ = true;
    const std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    auto processor = screen_.imageProcessor();
    const bool partial = screen_.supportsPartialProcessing();
    const cv::Size2d size = target->size();
    loan_ = MVContextLoan::lend(
        queue,
        [processor, partial, size] {
            if (partial)
                dynamic_cast<MVPartialProcessing&>(*processor).processInRect(cv::Rect2d(cv::Point2d(), size));
            else
                processor->process();
        },
        [weakScreen](const pf::Status& rendered) {
            auto screen = weakScreen.lock();
            if (!screen) return;
            QVFeatureAccept& accept = *screen->accept_;
            accept.endInBackground();
            if (const auto& mvView = screen->mvView()) mvView->setNeedsDisplay();
            if (!rendered) {
                MVLogError("Rendering the accepted result failed: %s", qv_errorCauseDescription(rendered.error()).c_str());
                screen->endAcceptProgress();
                if (const auto& presets = screen->presetBehavior()) presets->setIgnoreThumbnailsTextureChanges(false);
                screen->setFeatureTextureBehindScreen(true);
                screen->acceptFinished();
                accept.reportFailure(rendered.error());
                return;
            }
            screen->restoreInjector();
            screen->acceptChangesWithEditedTexture(screen->featureTextureTarget());
        });
    return true;
}

void QVFeatureAccept::startProgress() {
    if (const auto& tips = screen_.toolTipsBehavior()) tips->setYieldingToProgress(true);
    if (auto progress = screen_.progressAnimationBehavior()) progress->startAnimation();
}

void QVFeatureAccept::endProgress() {
    if (auto progress = screen_.progressAnimationBehavior()) progress->endAnimation();
    if (const auto& tips = screen_.toolTipsBehavior()) tips->setYieldingToProgress(false);
}

bool QVFeatureAccept::isRenderingInBackground() const {
    return loan_ && loan_->isOutstanding();
}

void QVFeatureAccept::waitForBackgroundRendering() const {
    if (loan_) loan_->waitUntilFinished();
}

void QVFeatureAccept::endInBackground() {
    if (loan_) {
        loan_->drain();
        loan_.reset();
    }
    if (ignoringTouches_) {
        ignoringTouches_ = false;
        pf::Application::shared().endIgnoringInteractionEvents();
    }
}

void QVFeatureAccept::reportFailure(const pf::Error& error) {
    auto model = QVAlertModel::make();
    model->setKey("accept not rendered");
    model->setMessage("Your edit could not be applied to the whole photo (" + error.localizedDescription() +
                      "). Your changes are still here: please try again.");
    model->setButtonsText({{QVAlertButtonTop, "OK"}});
    const auto& feature = screen_.model();
    if (auto category = feature ? feature->featureCategory() : std::nullopt) model->setCategory(*category);
    screen_.presentViewController(QVAlertViewController::make(model), true);
}

// The progress must be on screen before the delegate's work blocks the main thread: one frame
// is drawn now instead of at the next refresh.
void QVFeatureAccept::presentProgressBeforeBlocking() {
    if (screen_.view()->window()) pf::RenderServer::shared().renderFrame();
}
