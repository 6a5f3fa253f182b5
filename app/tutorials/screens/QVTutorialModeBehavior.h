#pragma once

#include <cstdint>
#include <memory>

#include "app/toolbars/bars/QVStateBarView.h"
#include "app/tutorials/screens/QVTutorialPresenter.h"
#include "app/tutorials/state/QVTutorialState.h"

// Tutorial mode on one host screen (the main screen or a feature screen): while the shared tutorial
// state has an active tutorial, the host's tutorial bar shows its Tutorial button; pressing it
// reopens that tutorial in tutorial mode at the stored slide through the behaviour's own presenter.
// The behaviour is the tutorial bar's delegate. Main thread only.
class QVTutorialModeBehavior : public QVStateBarViewDelegate, public std::enable_shared_from_this<QVTutorialModeBehavior> {
public:
    // The state comes from the default injector when not given.
    static std::shared_ptr<QVTutorialModeBehavior> make(const std::shared_ptr<pf::ViewController>& hostController,
                                                        std::shared_ptr<QVTutorialState> state = nullptr);
    QVTutorialModeBehavior(const std::shared_ptr<pf::ViewController>& hostController, std::shared_ptr<QVTutorialState> state);

    const std::shared_ptr<QVTutorialPresenter>& tutorialPresenter() const { return presenter_; }
    const std::shared_ptr<QVTutorialState>& tutorialState() const { return state_; }
    const std::shared_ptr<QVStateBarView>& tutorialBar() const { return tutorialBar_; }
    // Shows the current state on the bar at once.
    void setTutorialBar(std::shared_ptr<QVStateBarView> bar);

    void showActiveTutorial();

    // QVStateBarViewDelegate.
    void stateBarViewItemPressed(QVStateBarView& stateBar, std::uint64_t item) override;
    void stateBarViewItemTouchedDown(QVStateBarView&, std::uint64_t) override {}
    void stateBarViewItemTouchedUp(QVStateBarView&, std::uint64_t) override {}

private:
    void updateTutorialButton();

    std::shared_ptr<QVTutorialState> state_;
    std::shared_ptr<QVTutorialPresenter> presenter_;
    std::shared_ptr<QVStateBarView> tutorialBar_;
    QVTutorialState::Observation observation_;
};
