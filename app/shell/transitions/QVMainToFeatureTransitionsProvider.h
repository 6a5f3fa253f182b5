#pragma once

#include <memory>
#include <vector>

#include "app/shell/transitions/QVAnimatorTransitionsProvider.h"

class QVFeatureViewController;
class QVMainViewControllerTransition;
class QVProgressTransition;
class QVToolbarTransition;
class QVTopBarTransition;

// Chooses the pieces of a transition between the main screen and a feature screen: the top bar's
// cross-fade when both screens can picture their top bar, the toolbars' when the feature screen
// lets its toolbars take part and both can picture them, and the carried-over progress bar when
// the outgoing screen's bar is running. The outgoing screen is the source side: the main screen
// when presenting, the feature screen when dismissing. Holds both screens for one transition.
class QVMainToFeatureTransitionsProvider : public QVAnimatorTransitionsProvider {
public:
    // A null main screen, then a null feature screen, is a parameter assertion.
    QVMainToFeatureTransitionsProvider(std::shared_ptr<QVMainViewControllerTransition> mainViewController,
                                       std::shared_ptr<QVFeatureViewController> featureViewController);

    const std::shared_ptr<QVMainViewControllerTransition>& mainViewController() const { return mainViewController_; }
    const std::shared_ptr<QVFeatureViewController>& featureViewController() const { return featureViewController_; }

    // Top bar, toolbar and progress pieces, in that order, each only when it is built.
    std::vector<std::shared_ptr<QVAnimatedTransition>> transitionsForAnimator(QVTransitionAnimator& animator) override;
    std::shared_ptr<QVTopBarTransition> topBarTransitionForAnimator(QVTransitionAnimator& animator) const;
    std::shared_ptr<QVToolbarTransition> toolbarTransitionForAnimator(QVTransitionAnimator& animator) const;
    std::shared_ptr<QVProgressTransition> progressTransitionForAnimator(QVTransitionAnimator& animator) const;

private:
    std::shared_ptr<QVMainViewControllerTransition> mainViewController_;
    std::shared_ptr<QVFeatureViewController> featureViewController_;
};
