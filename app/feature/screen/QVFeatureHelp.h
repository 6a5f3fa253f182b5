#pragma once

#include <memory>

#include "platform/runtime/Observation.h"

class QVFeatureHelpTopicProvider;
class QVFeatureViewController;
class QVHelpDrawerBehavior;
class QVHelpTopicProvider;
class QVToolTipsBehavior;

// The help of a feature screen: the topic provider that follows the selected item, the selected
// category and the active interaction behaviour; the help drawer, which opens on its own on the
// feature's first entrance and from the top bar's help button; and the screen's tool tips.
//
// The screen owns it and stays the help drawer's delegate. It reads the screen's model,
// selection, interaction behaviour, bars and toolbars. Main thread only.
class QVFeatureHelp {
public:
    explicit QVFeatureHelp(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureHelp(const QVFeatureHelp&) = delete;
    QVFeatureHelp& operator=(const QVFeatureHelp&) = delete;

    void createTopicProvider();
    // Brings the topic provider's inputs up to date with the screen.
    void updateTopicProvider();
    void createDrawerBehavior();
    // The screen's tool tips, presented in the toolbars' container.
    void createToolTipsBehavior();

    const std::shared_ptr<QVFeatureHelpTopicProvider>& topicProvider() const { return topicProvider_; }
    const std::shared_ptr<QVHelpDrawerBehavior>& drawerBehavior() const { return drawerBehavior_; }
    const std::shared_ptr<QVToolTipsBehavior>& toolTipsBehavior() const { return toolTipsBehavior_; }

    void openDrawerOnEntranceIfNeeded();
    // Posts the "Help" button event, then opens the help drawer.
    void helpPressed();

private:
    QVFeatureViewController& screen_;
    std::shared_ptr<QVFeatureHelpTopicProvider> topicProvider_;
    // What the help drawer asks: the provider brought up to date first.
    std::shared_ptr<QVHelpTopicProvider> topicSource_;
    std::shared_ptr<QVHelpDrawerBehavior> drawerBehavior_;
    std::shared_ptr<QVToolTipsBehavior> toolTipsBehavior_;
    pf::Observation activeBehaviorObservation_;
};
