/*
 * Runs the tool tips of one screen, from reading their models to showing and hiding the single tip
 * view. initWithModel is the entry: it subscribes to visibility events, arms the common hide
 * signal and then starts the contexts chosen for the feature. Contexts call back through
 * showTipForContext and hideTipForContext, and the hide signal through signalStruck. tipView_ is
 * the shared slot: while it is set no other tip is shown, and the hidden event that arrives in
 * visibilityChanged frees it. The setup methods use shared_from_this, so the object must already
 * be owned by a shared_ptr when they run.
 */
#include "app/tutorials/QVToolTipsBehavior.h"

#include <exception>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/views/QVView.h"
#include "app/tutorials/QVToolTipsSettings.h"
#include "platform/runtime/Injector.h"

namespace {

// Does not return null: without an injector, or without a loader from it, a fresh loader is made,
// so callers use the result unchecked.
std::shared_ptr<QVMTLLoader> qvToolTipsLoader() {
    auto injector = pf::Injector::defaultInjector();
    auto loader = injector ? injector->get<QVMTLLoader>() : nullptr;
    return loader ? loader : std::make_shared<QVMTLLoader>();
}

}  // namespace

// In the JSON the signal stands under "hide", not under its property name.
void QVToolTipsCommon::describe(pf::ClassDescription<QVToolTipsCommon>& d) { d.jsonKey("hideSignal", "hide"); }

std::shared_ptr<QVToolTipsBehavior> QVToolTipsBehavior::initWithModel(const std::shared_ptr<QVFeature>& model,
                                                                      const std::shared_ptr<pf::View>& presentationView) {
    MVParameterAssert(presentationView != nullptr, "Presentation view must be non-nil.");
    MVParameterAssert(model != nullptr, "A tool tips behaviour needs its screen's feature model.");
    auto behavior = std::make_shared<QVToolTipsBehavior>();
    // Without an injector settings_ stays null, which disabled() takes as tips being on.
    if (auto injector = pf::Injector::defaultInjector()) behavior->settings_ = injector->get<QVToolTipsSettings>();
    behavior->presentationView_ = presentationView;
    QVEventBus::instance()->observeClass(&QVVisibilityChangedEvent::staticClass(), behavior, "visibilityChanged:",
                                         &QVToolTipsBehavior::visibilityChanged);
    behavior->setupCommons();
    // Set before the contexts start, because applyTheme reads the category for each tip shown.
    behavior->featureCategory_ = model->featureCategory();
    behavior->setupForFeature(model);
    return behavior;
}

bool QVToolTipsBehavior::disabled() const { return settings_ && settings_->disabled(); }

std::shared_ptr<QVToolTipsCommon> QVToolTipsBehavior::readToolTipsCommon() {
    // A file that cannot be read is logged by the loader, naming the cause; the tips are left out.
    return qvToolTipsLoader()->modelNamed<QVToolTipsCommon>(kToolTipsCommonModelName);
}

std::vector<std::shared_ptr<QVToolTipContext>> QVToolTipsBehavior::readToolTips() {
    // A file that cannot be read is logged by the loader, naming the cause; the tips are left out.
    auto collection = qvToolTipsLoader()->modelNamed<QVToolTipsCollection>(kToolTipsModelName);
    if (collection) return collection->toolTips();
    return {};
}

void QVToolTipsBehavior::setupCommons() {
    commons_ = readToolTipsCommon();
    // Without a common model or a hide signal the tips still work; they just have no common signal
    // to hide them.
    if (!commons_ || !commons_->hideSignal()) return;
    auto self = std::static_pointer_cast<QVToolTipsBehavior>(shared_from_this());
    // The delegate is weak because this object owns the signal through commons_; a strong pointer
    // back would keep both alive forever.
    commons_->hideSignal()->setDelegate(std::weak_ptr<QVSignalDelegate>(self));
    commons_->hideSignal()->startObserving();
}

void QVToolTipsBehavior::setupForFeature(const std::shared_ptr<QVFeature>& model) {
    if (disabled()) return;
    const pf::Value feature(std::static_pointer_cast<pf::Object>(model));
    std::vector<std::shared_ptr<QVToolTipContext>> selected;
    for (auto& context : readToolTips()) {
        // A context with no belongsInFeature is skipped silently, unlike one whose expression
        // fails, which is logged below.
        if (context->disabled() || !context->belongsInFeature()) continue;
        auto belongs = context->belongsInFeature()->evaluate(feature);
        if (!belongs) {
            MVLogError("Tool tip %s is left out: its belongsInFeature cannot be evaluated on %s: %s",
                       context->key().c_str(), model->key().c_str(), belongs.error().description().c_str());
            continue;
        }
        // Moving out of the loop variable is fine here: readToolTips returned a temporary vector
        // that nobody else reads.
        if (*belongs) selected.push_back(std::move(context));
    }
    // Stored before any context starts, so each one is already owned by tips_ if starting it leads
    // to a callback.
    tips_ = std::move(selected);
    auto self = std::static_pointer_cast<QVToolTipsBehavior>(shared_from_this());
    for (const auto& context : tips_) {
        context->setDelegate(std::weak_ptr<QVToolTipContextDelegate>(self));
        context->startObserving();
    }
}

// Passing false only lifts the refusal in showTipForContext; a tip hidden by the yielding is not
// brought back here.
void QVToolTipsBehavior::setYieldingToProgress(bool yielding) {
    yielding_ = yielding;
    if (yielding && tipView_) tipView_->hideAndRemove();
}

// Returns false, changing nothing, when a tip is already up, the screen yields, tips are off or
// the context has no tip model.
bool QVToolTipsBehavior::showTipForContext(QVToolTipContext& context) {
    if (tipView_ || yielding_ || disabled() || !context.tipModel()) return false;
    tipView_ = QVToolTipView::initWithModel(*context.tipModel());
    // Remembered so that signalStruck can tell whether the event that strikes it is the one that
    // brought this tip.
    tipEvent_ = QVEventBus::eventBeingDelivered();
    applyTheme(*tipView_);
    tipView_->presentIn(presentationView_);
    return true;
}

// This object observes the same event class, but its own post does no harm to tipView_:
// visibilityChanged acts on the Hidden state only.
void QVToolTipsBehavior::tipShownForContext(QVToolTipContext& context) {
    QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::ToolTip, context.key()));
}

// The context is not looked at: whichever tip is on screen is hidden. False means there was none.
bool QVToolTipsBehavior::hideTipForContext(QVToolTipContext&) {
    if (!tipView_) return false;
    // Keep the view: its hidden event clears tipView_ while it runs.
    auto view = tipView_;
    view->hideAndRemove();
    return true;
}

void QVToolTipsBehavior::applyTheme(QVToolTipView& view) const {
    view.setTextColor(qv_toolTipTextColor());
    view.setAnimationDuration(qv_toolTipAnimationDuration());
    view.setButtonTextColor(qv_toolTipButtonTextColor());
    view.setButtonBackgroundColor(qv_toolTipButtonBackgroundColorForCategory(featureCategory_));
    view.setButtonHighlightedBackgroundColor(qv_toolTipButtonHighlightedBackgroundColorForCategory(featureCategory_));
    view.setIconBackgroundColor(qv_toolTipIconBackgroundColorForCategory(featureCategory_));
}

void QVToolTipsBehavior::signalStruck(QVSignal& signal) {
    MVAssert(commons_ && &signal == commons_->hideSignal().get(), "Unknown signal struck");
    // The signal re-arms after each strike and so hears an event after the tips that came with
    // the screen: the event that brought the tip on screen does not take it away.
    const auto event = QVEventBus::eventBeingDelivered();
    // The check that event is set matters: for a tip shown outside any delivery and a strike
    // outside any delivery both sides are null, and comparing them alone would keep the tip on
    // screen.
    const bool broughtByThisEvent = event && event == tipEvent_.lock();
    // The local copy keeps the view alive if its hidden event resets tipView_ during the call.
    if (auto view = tipView_; view && !broughtByThisEvent) view->hideAndRemove();
    signal.restartObserving();
}

void QVToolTipsBehavior::visibilityChanged(const std::shared_ptr<pf::Object>& event) {
    auto visibility = std::dynamic_pointer_cast<QVVisibilityChangedEvent>(event);
    if (!visibility || visibility->item() != QVVisibilityChangedEvent::ToolTip ||
        visibility->state() != QVVisibilityChangedEvent::Hidden)
        return;
    // Frees the slot, so showTipForContext can accept the next tip.
    tipView_.reset();
}

void QVToolTipsBehavior::describe(pf::ClassDescription<QVToolTipsBehavior>& d) {
    // The name must match the one given to observeClass in initWithModel.
    d.handler("visibilityChanged:", [](QVToolTipsBehavior& b, const std::shared_ptr<pf::Object>& event) {
        b.visibilityChanged(event);
    });
}
