#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/screen/QVMainScreenEditing.h"
#include "app/shell/screen/QVMainScreenPaneGestures.h"
#include "app/shell/transitions/QVMainViewControllerTransition.h"
#include "app/toolbars/bars/QVStateBarView.h"

namespace pf {
class Class;
class PanGestureRecognizer;
class ScreenEdgePanGestureRecognizer;
class TapGestureRecognizer;
struct TraitCollection;
}  // namespace pf
class MVTexture;
class QVPhotoDrawerBehavior;
class QVSession;

// The main screen's editing roles: the delegate of its features pane, of the feature screens it
// presents, of its state bar and of its canvas's drawing and navigation. It holds no state of its
// own but its two parts, and hands each message to the part that does the work: the editing
// (QVMainScreenEditing: the session, the feature screen round trip, undo, redo and compare) and
// the pane's gestures (QVMainScreenPaneGestures). The main screen (and the tests' stand-in for it)
// derives from it and answers the hooks from its own views and module.
//
// Main thread only.
class QVMainViewControllerEditing : public QVMainViewControllerTransition,
                                    public QVMainMenuViewDelegate,
                                    public QVFeatureViewControllerDelegate,
                                    public QVStateBarViewDelegate,
                                    public MVViewDrawDelegate,
                                    public MVViewNavigationDelegate,
                                    protected QVMainScreenEditing::Host {
public:
    // QVMainMenuViewDelegate: a feature pressed in the pane opens its feature screen.
    void mainMenu(QVMainMenuView&, QVFeatureType featurePressed) override { editing_->featurePressed(featurePressed); }
    void presentFeature(QVFeatureType featureType) { editing_->presentFeature(featureType); }
    void presentFeatureOfClass(const pf::Class& featureViewControllerClass) {
        editing_->presentFeatureOfClass(featureViewControllerClass);
    }
    const std::shared_ptr<QVFeatureViewController>& featureViewController() const {
        return editing_->featureViewController();
    }

    // QVFeatureViewControllerDelegate.
    void featureViewControllerAcceptedChanges(QVFeatureViewController& controller,
                                              const std::shared_ptr<MVTexture>& editedTexture, bool changed) override {
        editing_->acceptedChanges(controller, editedTexture, changed);
    }
    void featureViewControllerRejectedChanges(QVFeatureViewController& controller) override {
        editing_->rejectedChanges(controller);
    }
    bool isKeepingAcceptedEdit() const { return editing_->isKeepingAcceptedEdit(); }
    void updateNavigationStateFromViewController(QVFeatureViewController& controller) {
        editing_->updateNavigationStateFromViewController(controller);
    }

    // The session; the state bar's undo, redo and compare follow it.
    void setSession(std::shared_ptr<QVSession> session) { editing_->setSession(std::move(session)); }
    const std::shared_ptr<QVSession>& session() const { return editing_->session(); }
    void updateStateBarOnSessionChanges() { editing_->updateStateBarOnSessionChanges(); }
    void undo() { editing_->undo(); }
    void redo() { editing_->redo(); }

    // QVStateBarViewDelegate.
    void stateBarViewItemPressed(QVStateBarView&, std::uint64_t item) override { editing_->stateBarItemPressed(item); }
    void stateBarViewItemTouchedDown(QVStateBarView&, std::uint64_t item) override {
        editing_->stateBarItemTouchedDown(item);
    }
    void stateBarViewItemTouchedUp(QVStateBarView&, std::uint64_t item) override {
        editing_->stateBarItemTouchedUp(item);
    }

    // Compare, and MVViewDrawDelegate: the original in place of the edited photo while held.
    bool showOriginal() const { return editing_->showOriginal(); }
    void setShowOriginal(bool showOriginal) { editing_->setShowOriginal(showOriginal); }
    bool drawOriginalAsOverlay() const { return editing_->drawOriginalAsOverlay(); }
    std::shared_ptr<MVTexture> alternativeContentTexture() override { return editing_->alternativeContentTexture(); }
    bool mvViewDrawProcessedContent(MVView&, const std::shared_ptr<MVTexture>&, const cv::Rect2d&) override {
        return editing_->drawOriginalAsOverlay();
    }
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform&) override {
        editing_->drawOriginalOverlay(view);
    }
    static cv::Rect2d originalOverlayRect(cv::Size2d framebufferSize, cv::Size2d textureSize) {
        return QVMainScreenEditing::originalOverlayRect(framebufferSize, textureSize);
    }

    // MVViewNavigationDelegate: the user's canvas gestures go on the event bus.
    void mvViewUserPanned() override { QVMainScreenEditing::postCanvasGesture(QVGestureEvent::Pan); }
    void mvViewUserPinched() override { QVMainScreenEditing::postCanvasGesture(QVGestureEvent::Pinch); }
    void mvViewUserDoubleTapped() override { QVMainScreenEditing::postCanvasGesture(QVGestureEvent::DoubleTap); }

    // Canvas and pane gestures (QVMainScreenPaneGestures): a single tap on the canvas toggles the
    // features pane, a drag from the right screen edge (or on the top bar in a vertically compact
    // layout) moves it. The first two are installed when the first photo is shown,
    // updateMenuGestureRecognizers on every change of traits.
    void addSingleTapGestureRecognizer() { paneGestures_->addSingleTapGestureRecognizer(); }
    void mvViewSingleTap() { paneGestures_->toggleOnSingleTap(); }
    void addMenuScreenEdgeMenuGestureRecognizer() { paneGestures_->addMenuScreenEdgeMenuGestureRecognizer(); }
    void updateMenuGestureRecognizers(const pf::TraitCollection& traits) {
        paneGestures_->updateMenuGestureRecognizers(traits);
    }
    void addTopBarViewMenuGestureRecognizer() { paneGestures_->addTopBarViewMenuGestureRecognizer(); }
    void removeTopBarViewMenuGestureRecognizer() { paneGestures_->removeTopBarViewMenuGestureRecognizer(); }
    // The canvas replaces its own recognizers when its content is set up: the main screen calls
    // this afterwards so the pane's gestures keep their precedence.
    void updateCanvasGestureDependencies() { paneGestures_->updateCanvasGestureDependencies(); }
    const std::shared_ptr<pf::TapGestureRecognizer>& mvViewSingleTapRecognizer() const {
        return paneGestures_->singleTapRecognizer();
    }
    const std::shared_ptr<pf::ScreenEdgePanGestureRecognizer>& screenEdgeMenuPanRecognizer() const {
        return paneGestures_->screenEdgePanRecognizer();
    }
    const std::shared_ptr<pf::PanGestureRecognizer>& topBarMenuPanRecognizer() const {
        return paneGestures_->topBarPanRecognizer();
    }

    // What the main screen provides beyond the transition's hooks: its canvas, state bar and photo
    // drawer behaviour (none: no drawer), its injection module going out and coming back, and
    // showing the session's main screen texture on the canvas.
    std::shared_ptr<MVView> editingMVView() const override = 0;
    std::shared_ptr<QVStateBarView> editingStateBar() const override = 0;
    std::shared_ptr<QVPhotoDrawerBehavior> editingPhotoDrawerBehavior() const override { return nullptr; }
    void removeModulesFromInjector() override = 0;
    void addModulesToInjector() override = 0;
    void updateMVViewWithMainScreenTexture() override = 0;

protected:
    // Makes the storage of a feature screen's output and mask over the current photo ahead.
    void reserveFeatureScreenStorage() { editing_->reserveFeatureScreenStorage(); }
    // Tells the user that an accepted result could not be kept; by default the standard alert
    // over the feature screen.
    void reportFailedEdit(QVFeatureViewController& controller, const pf::Error& error) override {
        QVMainScreenEditing::presentFailedEditAlert(controller, error);
    }
    // Tells the user that the tool asked for cannot open; by default left to the log line.
    void reportUnopenedFeature(const std::string&) override {}
    // Tells the user, once for the run, that edits are kept in memory only; by default left to
    // the log line.
    void reportEditsKeptInMemoryOnly(const std::string&) override {}

private:
    // QVMainScreenEditing::Host: the screen itself as the feature screen's delegate, and its
    // transition.
    std::shared_ptr<QVFeatureViewControllerDelegate> editingFeatureDelegate() override {
        return std::dynamic_pointer_cast<QVFeatureViewControllerDelegate>(transitionMainViewController());
    }
    void editingPresentFeatureScreen(const std::shared_ptr<QVFeatureViewController>& screen,
                                     std::function<void(bool presented)> completion) override {
        presentFeatureViewController(screen, std::move(completion));
    }
    void editingDismissFeatureScreen(const std::shared_ptr<QVFeatureViewController>& screen,
                                     std::function<void()> completion) override {
        dismissFeatureViewController(screen, std::move(completion));
    }

    // The parts, made with the screen; they ask the screen for its views when they need them.
    std::shared_ptr<QVMainScreenEditing> editing_ =
        std::make_shared<QVMainScreenEditing>(static_cast<QVMainScreenEditing::Host&>(*this));
    std::shared_ptr<QVMainScreenPaneGestures> paneGestures_ =
        std::make_shared<QVMainScreenPaneGestures>(QVMainScreenPaneGestures::Views{
            [this] { return editingMVView(); }, [this] { return transitionMainMenuView(); },
            [this] { return transitionTopBar(); }});
};
