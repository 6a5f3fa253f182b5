#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/storage/projects/QVSession.h"
#include "app/shell/transitions/QVMainViewControllerTransition.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "platform/runtime/Observation.h"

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

// The main screen's editing surface and its round trip to the feature screens: a feature pressed
// in the features pane becomes a feature screen over the open session, started from the canvas's
// zoom and offset; an accepted result becomes one undoable edit of the session, described by the
// feature's title; a rejected one leaves nothing. Between features the state bar offers undo,
// redo and compare, which shows the original photo while held. The main screen derives from it
// and answers the hooks from its own parts.
//
// The main screen's injection module is out of the injector exactly while a feature screen is up
// or being presented: it leaves before the feature screen exists and comes back when the screen
// accepts or rejects, and also when the presentation did not complete. A result that the disk does
// not take because the data folder takes no writes (full, read-only) or the photo's folder has
// gone is kept in memory for the run, and the user is told once that this run's edits will not be
// kept; any other result that cannot be kept is reported to the user and the feature screen stays
// open with its result, so that nothing is lost silently.
//
// Main thread only.
class QVMainViewControllerEditing : public QVMainViewControllerTransition,
                                    public QVMainMenuViewDelegate,
                                    public QVFeatureViewControllerDelegate,
                                    public QVStateBarViewDelegate,
                                    public MVViewDrawDelegate,
                                    public MVViewNavigationDelegate {
public:
    // Presenting: only with an open session; otherwise (a photo loading, a failed load) nothing
    // happens. A press while a presentation runs is dropped before anything changes.
    void mainMenu(QVMainMenuView& menu, QVFeatureType featurePressed) override;
    void presentFeature(QVFeatureType featureType);
    // The same for a feature screen class of its own (one the features pane does not list): made
    // with the session and the canvas's navigation state, presented, its result taken back.
    void presentFeatureOfClass(const pf::Class& featureViewControllerClass);
    // The feature screen up now, from its creation until it is dismissed.
    const std::shared_ptr<QVFeatureViewController>& featureViewController() const { return featureViewController_; }

    // QVFeatureViewControllerDelegate.
    void featureViewControllerAcceptedChanges(QVFeatureViewController& controller,
                                              const std::shared_ptr<MVTexture>& editedTexture, bool changed) override;
    void featureViewControllerRejectedChanges(QVFeatureViewController& controller) override;
    // Whether an accepted result's files are being made, before its push.
    bool isKeepingAcceptedEdit() const { return keepingAcceptedEdit_; }
    // The canvas takes over the feature screen's zoom and offset (when both canvases match).
    void updateNavigationStateFromViewController(QVFeatureViewController& controller);

    // State bar: undo, redo and compare follow the session.
    void setSession(std::shared_ptr<QVSession> session);
    const std::shared_ptr<QVSession>& session() const { return session_; }
    void updateStateBarOnSessionChanges();
    void showStateBarItem(std::uint64_t item, bool enabled);
    void hideStateBarItem(std::uint64_t item);
    void undo();
    void redo();
    void stateBarViewItemPressed(QVStateBarView& bar, std::uint64_t item) override;
    void stateBarViewItemTouchedDown(QVStateBarView& bar, std::uint64_t item) override;
    void stateBarViewItemTouchedUp(QVStateBarView& bar, std::uint64_t item) override;

    // Compare: the original in place of the edited photo while held; fitted and centred over the
    // whole canvas when a feature changed the photo's size.
    bool showOriginal() const { return showOriginal_; }
    void setShowOriginal(bool showOriginal);
    bool drawOriginalAsOverlay() const;
    std::shared_ptr<MVTexture> alternativeContentTexture() override;
    bool mvViewDrawProcessedContent(MVView& view, const std::shared_ptr<MVTexture>& texture,
                                    const cv::Rect2d& visibleContentRect) override;
    void mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform& transform) override;
    // Where the original goes in a framebuffer of `framebufferSize`: fitted and centred, each side
    // rounded half away from zero.
    static cv::Rect2d originalOverlayRect(cv::Size2d framebufferSize, cv::Size2d textureSize);

    // MVViewNavigationDelegate: the user's canvas gestures go on the event bus.
    void mvViewUserPanned() override;
    void mvViewUserPinched() override;
    void mvViewUserDoubleTapped() override;

    // Canvas and pane gestures. A single tap on the canvas toggles the features pane, waiting for
    // the canvas's double tap (which zooms) to fail; a drag from the right screen edge, or in a
    // vertically compact layout a drag on the top bar instead, moves the pane, and the canvas's
    // own pan waits for the edge drag to fail. The first two are installed when the first photo
    // is shown, updateMenuGestureRecognizers on every change of traits.
    void addSingleTapGestureRecognizer();
    void mvViewSingleTap();
    void addMenuScreenEdgeMenuGestureRecognizer();
    void updateMenuGestureRecognizers(const pf::TraitCollection& traits);
    void addTopBarViewMenuGestureRecognizer();
    void removeTopBarViewMenuGestureRecognizer();
    // The canvas replaces its own recognizers when its content is set up: the main screen calls
    // this afterwards so the pane's gestures keep their precedence.
    void updateCanvasGestureDependencies();
    const std::shared_ptr<pf::TapGestureRecognizer>& mvViewSingleTapRecognizer() const {
        return mvViewSingleTapRecognizer_;
    }
    const std::shared_ptr<pf::ScreenEdgePanGestureRecognizer>& screenEdgeMenuPanRecognizer() const {
        return screenEdgeMenuPanRecognizer_;
    }
    const std::shared_ptr<pf::PanGestureRecognizer>& topBarMenuPanRecognizer() const {
        return topBarMenuPanRecognizer_;
    }

    // What the main screen provides beyond the transition's hooks: its canvas, state bar and photo
    // drawer behaviour (none: no drawer), its injection module going out and coming back, and
    // showing the session's main screen texture on the canvas.
    virtual std::shared_ptr<MVView> editingMVView() const = 0;
    virtual std::shared_ptr<QVStateBarView> editingStateBar() const = 0;
    virtual std::shared_ptr<QVPhotoDrawerBehavior> editingPhotoDrawerBehavior() const { return nullptr; }
    virtual void removeModulesFromInjector() = 0;
    virtual void addModulesToInjector() = 0;
    virtual void updateMVViewWithMainScreenTexture() = 0;

protected:
    // Makes the storage of a feature screen's output and mask over the current photo ahead, on
    // the GPU queue, so that opening one does not allocate it on the main thread.
    void reserveFeatureScreenStorage();
    // Tells the user that an accepted result could not be kept; the base presents the standard
    // alert over the feature screen.
    virtual void reportFailedEdit(QVFeatureViewController& controller, const pf::Error& error);
    // Tells the user that the tool asked for cannot open (its shipped file cannot be read); the
    // base leaves it to the log line already written.
    virtual void reportUnopenedFeature(const std::string& cause);
    // Tells the user, once for the run, that edits are kept in memory only (the data folder takes
    // none); `cause` says why in words. The base leaves it to the log line.
    virtual void reportEditsKeptInMemoryOnly(const std::string& cause);
    // Whether no edit can be written now: the data folder refuses writes, or the open photo's
    // stored history has lost its folder.
    bool cannotWriteEdits() const;

private:
    // Touches wait from its making until it ends or goes, whichever comes first.
    class QVTouchesWait {
    public:
        QVTouchesWait();
        ~QVTouchesWait();
        void end();

    private:
        std::atomic<bool> ended_{false};
    };
    // Pushes an accepted result (with its files made ahead, or the failure to make them) and
    // takes the feature screen down, or keeps it up with an alert when the edit cannot be kept.
    void keepAcceptedChanges(QVFeatureViewController& controller, const std::shared_ptr<MVTexture>& editedTexture,
                             bool changed, const pf::Result<QVSession::PreparedEdit>* prepared);
    // Takes the accepting feature screen down, and reserves the next one's storage once it has gone.
    void dismissFeatureViewControllerAndReserveStorage(const std::shared_ptr<QVFeatureViewController>& presented);

    std::shared_ptr<QVSession> session_;
    std::shared_ptr<QVFeatureViewController> featureViewController_;
    pf::Observation undoRedoObservation_;
    pf::Observation redoObservation_;
    pf::Observation compareObservation_;
    std::shared_ptr<pf::TapGestureRecognizer> mvViewSingleTapRecognizer_;
    std::shared_ptr<pf::ScreenEdgePanGestureRecognizer> screenEdgeMenuPanRecognizer_;
    std::shared_ptr<pf::PanGestureRecognizer> topBarMenuPanRecognizer_;
    bool showOriginal_ = false;
    bool keepingAcceptedEdit_ = false;
};
