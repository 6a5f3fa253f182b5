/*
 * Keeps a host's Tutorial button in step with the shared tutorial state. Both the state's
 * observation and a newly set bar lead to the same update, so it does not matter which comes
 * first. A press travels from the bar through the delegate method to the presenter, which gets the
 * tutorial and slide stored in the state.
 */
#include "app/tutorials/screens/QVTutorialModeBehavior.h"

#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<QVTutorialModeBehavior> QVTutorialModeBehavior::make(const std::shared_ptr<pf::ViewController>& hostController,
                                                                     std::shared_ptr<QVTutorialState> state) {
    return std::make_shared<QVTutorialModeBehavior>(hostController, std::move(state));
}

QVTutorialModeBehavior::QVTutorialModeBehavior(const std::shared_ptr<pf::ViewController>& hostController,
                                               std::shared_ptr<QVTutorialState> state)
    : state_(std::move(state)) {
    // A state that is passed in wins over the injector's. The fresh one is a last resort: it is
    // shared with the presenter below but with no other screen.
    if (!state_) {
        auto injector = pf::Injector::defaultInjector();
        if (injector) state_ = injector->get<QVTutorialState>();
    }
    if (!state_) state_ = std::make_shared<QVTutorialState>();
    // The presenter gets the same state object, so what it records on closing reaches the
    // observation below.
    presenter_ = QVTutorialPresenter::make(hostController, state_);
    // The observation ends with the behaviour; the block never outlives it.
    observation_ = state_->observeActiveTutorialWithInitial([this](const QVTutorialModelPtr&) { updateTutorialButton(); });
}

void QVTutorialModeBehavior::setTutorialBar(std::shared_ptr<QVStateBarView> bar) {
    tutorialBar_ = std::move(bar);
    updateTutorialButton();
}

void QVTutorialModeBehavior::updateTutorialButton() {
    // The observation is set up before a bar exists, so changes until then are dropped here and
    // setTutorialBar catches up.
    if (!tutorialBar_) return;
    if (state_->activeTutorial())
        tutorialBar_->showItem(QVStateBarItemTutorial);
    else
        tutorialBar_->hideItem(QVStateBarItemTutorial);
}

void QVTutorialModeBehavior::stateBarViewItemPressed(QVStateBarView&, std::uint64_t item) {
    if (item == QVStateBarItemTutorial) showActiveTutorial();
}

void QVTutorialModeBehavior::showActiveTutorial() {
    const auto tutorial = state_->activeTutorial();
    if (!tutorial) return;
    presenter_->presentTutorial(tutorial, state_->currentSlideIndex(), true, true);
}
