#include "app/feature/screen/QVFeaturePresentation.h"

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Window.h"

void QVFeaturePresentation::prepare(const pf::Rect& bounds, std::function<void()> ready) {
    // The preset bar lays out with the screen and asks for its thumbnails: they go to the GPU queue
    // after the first picture's work, which the transition waits for.
    const auto thumbnailsLater = QVPresetThumbnailRenderer::holdRenders();
    const auto& root = screen_.view();
    root->setFrame(bounds);
    root->layoutIfNeeded();
    const auto readyLater = [ready] { pf::DispatchQueue::main()->async(ready); };
    auto processor = screen_.imageProcessor();
    const auto& mvView = screen_.mvView();
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    if (loan_ || !screen_.supportsScreenProcessing() || !processor || !mvView || !queue ||
        !MVGLContext::currentContext()) {
        readyLater();
        return;
    }
    const cv::Size2d size = mvView->framebufferSize();
    const cv::Rect2d visible = mvView->visibleContentRect();
    auto& screenProcessing = dynamic_cast<MVScreenProcessing&>(*processor);
    if (!(size.width > 0 && size.height > 0) || !screenProcessing.screenPassNeedsPreparation(size, visible)) {
        readyLater();
        return;
    }
    const std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    loan_ = MVContextLoan::lend(
        queue,
        [processor, size, visible] { dynamic_cast<MVScreenProcessing&>(*processor).prepareScreenPass(size, visible); },
        [weakScreen, ready](const pf::Status& prepared) {
            auto screen = weakScreen.lock();
            if (!screen) return;
            screen->presentation_->loan_.reset();
            // The screen pass makes them itself then: slower, the same picture.
            if (!prepared)
                MVLogError("The feature screen's first picture was not prepared in the background: %s",
                           prepared.error().description().c_str());
            ready();
        });
}

bool QVFeaturePresentation::isPreparing() const {
    return loan_ && loan_->isOutstanding();
}

void QVFeaturePresentation::drain() {
    if (loan_) loan_->drain();
}

void QVFeaturePresentation::noteBuiltTraits() {
    builtForTraits_ = screen_.view()->traitCollection();
}

void QVFeaturePresentation::traitCollectionDidChange() {
    if (screen_.isViewLoaded()) builtForTraits_ = screen_.view()->traitCollection();
}

// The screen's views and its child controllers are built before its view enters a window. When
// the window's traits differ from those they were built under, they hear of it here as they
// would of a change of the window's traits: the containers install each view's constraint set
// for the size class, and the toolbars turn sideways.
void QVFeaturePresentation::viewWillLayoutSubviews() {
    const auto& root = screen_.view();
    if (!builtForTraits_ || !root->window()) return;
    const pf::TraitCollection previous = *builtForTraits_;
    if (previous == root->traitCollection()) return;
    builtForTraits_ = root->traitCollection();
    std::function<void(pf::View&)> tell = [&](pf::View& v) {
        v.traitCollectionDidChange(previous);
        const auto subviews = v.subviews();
        for (const auto& sub : subviews) tell(*sub);
    };
    tell(*root);
    screen_.QVViewController::traitCollectionDidChange(previous);
    // The views move in the next layout pass, not in the one under way.
    root->setNeedsLayout();
}
