/*
 * Feeds the screen's selection and active interaction behaviour into one topic provider, and gives
 * the help drawer a source that refreshes that provider before each answer. createTopicProvider
 * has to run after the interaction behaviour exists, or its changes are not observed, and before
 * createDrawerBehavior, which hands over the source as it is then.
 */
#include "app/feature/screen/QVFeatureHelp.h"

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
        // The drawer may hold this source longer than the screen lives; it then gets no topic.
        auto screen = screen_.lock();
        if (!screen || !screen->helpTopicProvider()) return std::nullopt;
        // Refreshing on each question means a selection change needs no notification of its own to
        // reach the drawer.
        screen->updateHelpTopicProvider();
        return screen->helpTopicProvider()->helpTopic();
    }

private:
    std::weak_ptr<QVFeatureViewController> screen_;
};
}  // namespace

void QVFeatureHelp::createTopicProvider() {
    topicProvider_ = std::make_shared<QVFeatureHelpTopicProvider>();
    topicSource_ = std::make_shared<QVFeatureScreenHelpTopicSource>(screen_.self<QVFeatureViewController>());
    updateTopicProvider();
    if (const auto& interaction = screen_.interactionBehavior()) {
        // The screen owns this object and with it the observation, so a strong capture would keep
        // the screen alive through its own callback.
        std::weak_ptr<QVFeatureViewController> weak = screen_.self<QVFeatureViewController>();
        activeBehaviorObservation_ =
            qv_observeWithInitial(*interaction, "activeBehavior", [weak](const pf::Value&, const pf::Value&) {
                if (auto screen = weak.lock()) screen->updateHelpTopicProvider();
            });
    }
}

void QVFeatureHelp::updateTopicProvider() {
    // Calls made before createTopicProvider are dropped without loss, since that method reads the
    // current inputs itself.
    if (!topicProvider_) return;
    topicProvider_->setSelectedItem(screen_.selectedItem());
    topicProvider_->setSelectedCategoy(screen_.selectedCategory());
    // Without an interaction behaviour a null one is set, so the provider does not keep an earlier
    // one.
    if (const auto& interaction = screen_.interactionBehavior())
        topicProvider_->setActiveBehavior(interaction->activeBehavior());
    else
        topicProvider_->setActiveBehavior(std::shared_ptr<QVFeatureInteractionProvider>());
}

void QVFeatureHelp::createDrawerBehavior() {
    drawerBehavior_ = QVHelpDrawerBehavior::initWithModel(screen_.model(), screen_.self<pf::ViewController>(),
                                                          screen_.toolbarsViewController(), screen_.topBar());
    drawerBehavior_->setDelegate(screen_.self<QVHelpDrawerBehaviorDelegate>());
    // The drawer gets the source and not topicProvider_, which holds the inputs only as of its
    // last update.
    drawerBehavior_->setHelpTopicProvider(topicSource_);
}

void QVFeatureHelp::createToolTipsBehavior() {
    toolTipsBehavior_ = QVToolTipsBehavior::initWithModel(
        screen_.model(), screen_.qv_containerView(QVFeatureViewController::kToolbarsContainer));
}

void QVFeatureHelp::openDrawerOnEntranceIfNeeded() {
    if (drawerBehavior_) drawerBehavior_->openHelpDrawerOnEntranceIfNeeded();
}

void QVFeatureHelp::helpPressed() {
    // The event is posted even when there is no drawer to open.
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Help"));
    if (drawerBehavior_) drawerBehavior_->openHelpDrawer();
}
