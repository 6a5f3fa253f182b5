/*
 * Connects the feature screen with its help drawer and tool tips. The drawer is given a small
 * source object instead of the topic provider itself, so each question first copies the selected
 * item, category and active behaviour into the provider. createHelpTopicProvider builds that
 * source and has to run before createHelpDrawerBehavior, which would otherwise hand over an empty
 * pointer. The drawer opens when the top bar's help button is pressed and may open as the screen
 * appears.
 */
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/tutorials/QVToolTipsBehavior.h"

namespace {
// What the help drawer asks the screen: the screen's topic provider, brought up to date with the
// selection first. Holds the screen weakly.
class QVFeatureScreenHelpTopicSource : public QVHelpTopicProvider {
public:
    explicit QVFeatureScreenHelpTopicSource(std::weak_ptr<QVFeatureViewController> screen)
        : screen_(std::move(screen)) {}
    std::optional<QVHelpTopic> helpTopic() const override {
        auto screen = screen_.lock();
        // A screen that is gone, or has no provider yet, simply has no topic.
        if (!screen || !screen->helpTopicProvider()) return std::nullopt;
        // Item and category are not observed here, so they are fetched at the moment of the
        // question.
        screen->updateHelpTopicProvider();
        return screen->helpTopicProvider()->helpTopic();
    }

private:
    std::weak_ptr<QVFeatureViewController> screen_;
};
}  // namespace

void QVFeatureViewController::createHelpTopicProvider() {
    helpTopicProvider_ = std::make_shared<QVFeatureHelpTopicProvider>();
    helpTopicSource_ = std::make_shared<QVFeatureScreenHelpTopicSource>(self<QVFeatureViewController>());
    updateHelpTopicProvider();
    if (interactionBehavior_) {
        // The screen keeps this observation itself, so a strong capture could keep the screen
        // alive.
        std::weak_ptr<QVFeatureViewController> weak = self<QVFeatureViewController>();
        helpActiveBehaviorObservation_ =
            qv_observeWithInitial(*interactionBehavior_, "activeBehavior", [weak](const pf::Value&, const pf::Value&) {
                if (auto screen = weak.lock()) screen->updateHelpTopicProvider();
            });
    }
}

void QVFeatureViewController::updateHelpTopicProvider() {
    if (!helpTopicProvider_) return;
    helpTopicProvider_->setSelectedItem(selectedItem_);
    helpTopicProvider_->setSelectedCategoy(selectedCategory_);
    // Without an interaction behaviour an empty provider is set, which clears one set earlier.
    if (interactionBehavior_)
        helpTopicProvider_->setActiveBehavior(interactionBehavior_->activeBehavior());
    else
        helpTopicProvider_->setActiveBehavior(std::shared_ptr<QVFeatureInteractionProvider>());
}

void QVFeatureViewController::createHelpDrawerBehavior() {
    helpDrawerBehavior_ = QVHelpDrawerBehavior::initWithModel(model_, self<pf::ViewController>(), toolbarsViewController_, topBar_);
    helpDrawerBehavior_->setDelegate(self<QVHelpDrawerBehaviorDelegate>());
    helpDrawerBehavior_->setHelpTopicProvider(helpTopicSource_);
}

void QVFeatureViewController::createToolTipsBehavior() {
    toolTipsBehavior_ = QVToolTipsBehavior::initWithModel(model_, qv_containerView(kToolbarsContainer));
}

void QVFeatureViewController::viewDidAppear(bool animated) {
    QVViewController::viewDidAppear(animated);
    if (helpDrawerBehavior_) helpDrawerBehavior_->openHelpDrawerOnEntranceIfNeeded();
}

void QVFeatureViewController::featureTopBarHelpPressed(QVFeatureTopBarView&) {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Help"));
    if (helpDrawerBehavior_) helpDrawerBehavior_->openHelpDrawer();
}

void QVFeatureViewController::helpDrawerBehaviorDidReleaseTopBar() {
    // Takes the delegate role back, so that the bar's help button reaches featureTopBarHelpPressed
    // again.
    if (topBar_) topBar_->setDelegate(self<QVFeatureTopBarViewDelegate>());
}
