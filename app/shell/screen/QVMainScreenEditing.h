#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <opencv2/core/types.hpp>

#include "app/feature/model/QVFeatureType.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Observation.h"

namespace pf {
class Class;
}  // namespace pf
class MVTexture;
class MVView;
class QVFeatureViewController;
class QVFeatureViewControllerDelegate;
class QVPhotoDrawerBehavior;
class QVStateBarView;

// The main screen's editing: the open session and its round trip to the feature screens. A
// feature pressed in the features pane becomes a feature screen over the open session, started
// from the canvas's zoom and offset; an accepted result becomes one undoable edit of the session,
// described by the feature's title; a rejected one leaves nothing. Between features the state bar
// offers undo, redo and compare, which shows the original photo while held.
//
// The main screen's injection module is out of the injector exactly while a feature screen is up
// or being presented: it leaves before the feature screen exists and comes back when the screen
// accepts or rejects, and also when the presentation did not complete. A result that the disk does
// not take because the data folder takes no writes (full, read-only) or the photo's folder has
// gone is kept in memory for the run, and the user is told once that this run's edits will not be
// kept; any other result that cannot be kept is reported to the user and the feature screen stays
// open with its result, so that nothing is lost silently.
//
// Owns the session, the feature screen up now, the state bar's observations of the session and
// the compare state. Owned by the main screen, which keeps the delegate roles (the pane's, the
// feature screen's, the state bar's and the canvas's) and hands each here. Main thread only.
class QVMainScreenEditing : public std::enable_shared_from_this<QVMainScreenEditing> {
public:
    // What the screen gives its editing: its views, its injection module going out and coming
    // back, showing the session's main screen texture, presenting and dismissing a feature screen
    // with its transition, itself as the feature screen's delegate, and telling the user.
    class Host {
    public:
        virtual ~Host() = default;
        virtual std::shared_ptr<MVView> editingMVView() const = 0;
        virtual std::shared_ptr<QVStateBarView> editingStateBar() const = 0;
        // None: no drawer.
        virtual std::shared_ptr<QVPhotoDrawerBehavior> editingPhotoDrawerBehavior() const = 0;
        virtual void removeModulesFromInjector() = 0;
        virtual void addModulesToInjector() = 0;
        virtual void updateMVViewWithMainScreenTexture() = 0;
        virtual std::shared_ptr<QVFeatureViewControllerDelegate> editingFeatureDelegate() = 0;
        virtual void editingPresentFeatureScreen(const std::shared_ptr<QVFeatureViewController>& screen,
                                                 std::function<void(bool presented)> completion) = 0;
        virtual void editingDismissFeatureScreen(const std::shared_ptr<QVFeatureViewController>& screen,
                                                 std::function<void()> completion) = 0;
        // An accepted result could not be kept; the feature screen stays up with it.
        virtual void reportFailedEdit(QVFeatureViewController& controller, const pf::Error& error) = 0;
        // The tool asked for cannot open (its shipped file cannot be read).
        virtual void reportUnopenedFeature(const std::string& cause) = 0;
        // Once for the run: edits are kept in memory only; `cause` says why in words.
        virtual void reportEditsKeptInMemoryOnly(const std::string& cause) = 0;
    };

    explicit QVMainScreenEditing(Host& host) : host_(host) {}
    QVMainScreenEditing(const QVMainScreenEditing&) = delete;
    QVMainScreenEditing& operator=(const QVMainScreenEditing&) = delete;

    // Presenting: only with an open session; otherwise (a photo loading, a failed load) nothing
    // happens. A press while a presentation runs is dropped before anything changes.
    void featurePressed(QVFeatureType featurePressed);
    void presentFeature(QVFeatureType featureType);
    // The same for a feature screen class of its own (one the features pane does not list): made
    // with the session and the canvas's navigation state, presented, its result taken back.
    void presentFeatureOfClass(const pf::Class& featureViewControllerClass);
    // The feature screen up now, from its creation until it is dismissed.
    const std::shared_ptr<QVFeatureViewController>& featureViewController() const { return featureViewController_; }

    // The feature screen's result.
    void acceptedChanges(QVFeatureViewController& controller, const std::shared_ptr<MVTexture>& editedTexture,
                         bool changed);
    void rejectedChanges(QVFeatureViewController& controller);
    // Whether an accepted result's files are being made, before its push.
    bool isKeepingAcceptedEdit() const { return keepingAcceptedEdit_; }
    // The canvas takes over the feature screen's zoom and offset (when both canvases match).
    void updateNavigationStateFromViewController(QVFeatureViewController& controller);
    // Makes the storage of a feature screen's output and mask over the current photo ahead, on
    // the GPU queue, so that opening one does not allocate it on the main thread.
    void reserveFeatureScreenStorage();
    // The standard alert over the feature screen, saying why its result could not be kept.
    static void presentFailedEditAlert(QVFeatureViewController& controller, const pf::Error& error);

    // State bar: undo, redo and compare follow the session.
    void setSession(std::shared_ptr<QVSession> session);
    const std::shared_ptr<QVSession>& session() const { return session_; }
    void updateStateBarOnSessionChanges();
    void showStateBarItem(std::uint64_t item, bool enabled);
    void hideStateBarItem(std::uint64_t item);
    void undo();
    void redo();
    void stateBarItemPressed(std::uint64_t item);
    void stateBarItemTouchedDown(std::uint64_t item);
    void stateBarItemTouchedUp(std::uint64_t item);

    // Compare: the original in place of the edited photo while held; fitted and centred over the
    // whole canvas when a feature changed the photo's size.
    bool showOriginal() const { return showOriginal_; }
    void setShowOriginal(bool showOriginal);
    bool drawOriginalAsOverlay() const;
    std::shared_ptr<MVTexture> alternativeContentTexture() const;
    void drawOriginalOverlay(MVView& view);
    // Where the original goes in a framebuffer of `framebufferSize`: fitted and centred, each side
    // rounded half away from zero.
    static cv::Rect2d originalOverlayRect(cv::Size2d framebufferSize, cv::Size2d textureSize);

    // The user's canvas gestures go on the event bus.
    static void postCanvasGesture(std::uint64_t gesture);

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
    // Whether no edit can be written now: the data folder refuses writes, or the open photo's
    // stored history has lost its folder.
    bool cannotWriteEdits() const;

    Host& host_;
    std::shared_ptr<QVSession> session_;
    std::shared_ptr<QVFeatureViewController> featureViewController_;
    pf::Observation undoRedoObservation_;
    pf::Observation redoObservation_;
    pf::Observation compareObservation_;
    bool showOriginal_ = false;
    bool keepingAcceptedEdit_ = false;
};
