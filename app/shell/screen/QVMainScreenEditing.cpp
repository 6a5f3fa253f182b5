#include "app/shell/screen/QVMainScreenEditing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/utilities/QVTurnByTurnRelease.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Application.h"

namespace {

// The feature file a screen class reads that is not among the application's files, named after the
// class ("QVAdjustViewController" reads "QVAdjustFeatureModel.plist").
std::string missingFeatureFile(const pf::Class& screenClass) {
    const std::string name = screenClass.name();
    const std::string suffix = "ViewController";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return "its feature file is not among the application's files";
    return mv_missingResourceError(name.substr(0, name.size() - suffix.size()) + "FeatureModel.plist")
        .localizedDescription();
}

}  // namespace

// --- Presenting.

void QVMainScreenEditing::featurePressed(QVFeatureType featurePressed) {
    if (!session_) return;
    presentFeature(featurePressed);
}

void QVMainScreenEditing::presentFeature(QVFeatureType featureType) {
    // A presentation runs already: it would drop this one, so nothing is taken away for it.
    if (pf::Application::shared().isIgnoringInteractionEvents() || featureViewController_) return;
    const pf::Class* cls = featureType.featureViewControllerClass();
    if (!cls) return;
    presentFeatureOfClass(*cls);
}

void QVMainScreenEditing::presentFeatureOfClass(const pf::Class& featureViewControllerClass) {
    if (pf::Application::shared().isIgnoringInteractionEvents() || featureViewController_) return;
    const pf::Class* cls = &featureViewControllerClass;

    host_.removeModulesFromInjector();
    std::optional<MVViewNavigationState> canvasState;
    if (auto canvas = host_.editingMVView()) canvasState = canvas->navigationState();
    std::shared_ptr<QVPhotoDrawerNavigationState> drawerState;
    if (auto drawer = host_.editingPhotoDrawerBehavior()) drawerState = drawer->navigationState();
    auto navigationState = QVNavigationState::navigationStateWithMVViewState(canvasState, drawerState);

    auto made = cls->makeWithArguments(pf::Array{pf::Value(session_), pf::Value(navigationState)});
    auto controller = made ? std::dynamic_pointer_cast<QVFeatureViewController>(*made) : nullptr;
    if (!controller) {
        MVLogError("Could not make the feature screen %s: %s", cls->name().c_str(),
                   made ? "not a feature screen" : made.error().description().c_str());
        host_.addModulesToInjector();
        return;
    }
    // The feature's file ships with the application; one that cannot be read (edited by hand, cut
    // short) opens no screen rather than stopping the program while the screen builds itself.
    const std::filesystem::path plist = controller->modelPlistPath();
    const std::string unreadable = plist.empty() ? missingFeatureFile(*cls) : [&] {
        auto readable = QVFeature::loadFeatureFromPlist(plist);
        return readable ? std::string() : readable.error().localizedDescription();
    }();
    if (!unreadable.empty()) {
        MVLogError("A tool cannot open, its file cannot be read: %s", unreadable.c_str());
        host_.addModulesToInjector();
        host_.reportUnopenedFeature(unreadable);
        return;
    }
    auto delegate = host_.editingFeatureDelegate();
    MVAssert(delegate != nullptr, "The main screen is the feature screen's delegate");
    controller->setDelegate(delegate);
    featureViewController_ = controller;

    const std::weak_ptr<QVMainScreenEditing> weakSelf = weak_from_this();
    const std::weak_ptr<QVFeatureViewController> weakController = controller;
    host_.editingPresentFeatureScreen(controller, [weakSelf, weakController](bool presented) {
        if (presented) return;
        // The feature screen never came up: the main screen takes its place back.
        auto main = weakSelf.lock();
        if (!main) return;
        const auto dropped = weakController.lock();
        if (main->featureViewController_ == dropped) main->featureViewController_.reset();
        // A screen whose view was built has put its own module in: it leaves before the main
        // screen's comes back.
        if (dropped) dropped->restoreInjector();
        main->host_.addModulesToInjector();
    });
}

// --- Taking the result back.

void QVMainScreenEditing::acceptedChanges(QVFeatureViewController& controller,
                                          const std::shared_ptr<MVTexture>& editedTexture, bool changed) {
    host_.addModulesToInjector();
    if (!changed || !editedTexture || !session_) {
        keepAcceptedChanges(controller, editedTexture, changed, nullptr);
        return;
    }
    // The edit's files (a large photo's pixels read back, encoded, written and flushed) are made
    // off the main thread; the feature screen's progress goes on meanwhile and touches wait. The
    // push then only renames them into place and records them.
    const std::weak_ptr<QVMainScreenEditing> weakSelf = weak_from_this();
    const std::weak_ptr<QVFeatureViewController> weakController =
        std::dynamic_pointer_cast<QVFeatureViewController>(controller.shared_from_this());
    auto touchesWait = std::make_shared<QVTouchesWait>();
    const auto session = session_;
    keepingAcceptedEdit_ = true;
    // A result of another size than the photo (a collage, a crop) finds no storage of its size
    // among what the feature screen leaves when it goes. The GPU queue makes the next screen's
    // now, while the feature screen shows its progress, and it stays for that screen: made once
    // the main screen draws again, the driver's lock on the textures, held while it zeroes the new
    // memory, held up the main thread's frames for tens of milliseconds.
    if (const auto& photo = session_->mainScreenTexture();
        photo && (photo->size() != editedTexture->size() || !(photo->pixelFormat() == editedTexture->pixelFormat())))
        QVFeatureViewController::reserveFeatureTextureStorage(*editedTexture);
    session_->prepareEdit(editedTexture, [weakSelf, weakController, editedTexture, session, touchesWait](
                                             pf::Result<QVSession::PreparedEdit> prepared) {
        auto self = weakSelf.lock();
        auto screen = weakController.lock();
        touchesWait->end();
        if (self) self->keepingAcceptedEdit_ = false;
        if (screen && (!self || self->session_ != session)) screen->acceptFinished();
        if (!self || !screen || self->session_ != session) return;
        self->keepAcceptedChanges(*screen, editedTexture, true, &prepared);
    });
}

QVMainScreenEditing::QVTouchesWait::QVTouchesWait() {
    pf::Application::shared().beginIgnoringInteractionEvents();
}

QVMainScreenEditing::QVTouchesWait::~QVTouchesWait() {
    end();
}

void QVMainScreenEditing::QVTouchesWait::end() {
    if (ended_.exchange(true)) return;
    // The last holder may go on a worker thread: the toolkit hears of it on the main thread.
    if (pf::RunLoop::isMainThread())
        pf::Application::shared().endIgnoringInteractionEvents();
    else
        pf::DispatchQueue::main()->async([] { pf::Application::shared().endIgnoringInteractionEvents(); });
}

namespace {
// A frame's time: the loop's next pass may follow at once, before the window has drawn.
constexpr double kTransitionBackDelaySeconds = 1.0 / 60;
}  // namespace

void QVMainScreenEditing::keepAcceptedChanges(QVFeatureViewController& controller,
                                                      const std::shared_ptr<MVTexture>& editedTexture, bool changed,
                                                      const pf::Result<QVSession::PreparedEdit>* prepared) {
    const std::string key = controller.model() ? controller.model()->key() : std::string();
    if (changed) {
        const std::string description = controller.model() ? controller.model()->title() : key;
        pf::Status pushed = !editedTexture || !session_
                                ? pf::Status(pf::Error("QVMainViewController", 0, "There is no edit to keep"))
                            : prepared && !*prepared
                                ? pf::Status(prepared->error())
                                : session_->pushEdit(editedTexture, description,
                                                     prepared ? **prepared : QVSession::PreparedEdit{});
        // Where nothing can be written the edit is kept in memory for the run: a retry could not
        // succeed, and the user has the edit on screen to go on with.
        if (!pushed && editedTexture && session_ && cannotWriteEdits()) {
            const std::string cause = qv_errorCauseDescription(pushed.error());
            if (auto kept = session_->keepEditInMemory(editedTexture, description); kept) {
                QVLogWriteFailure("The edit is kept in memory for this run only: it could not be written (%s)",
                                  cause.c_str());
                pushed = {};
                host_.reportEditsKeptInMemoryOnly(pf::AppFolders::writesRefused().value_or(cause));
            } else {
                pushed = kept;
            }
        }
        if (!pushed) {
            MVLogError("The edit could not be kept: %s", qv_errorCauseDescription(pushed.error()).c_str());
            // The result stays on the feature screen, which stays up: the main screen steps back
            // out of the injector and the feature screen's module returns.
            host_.removeModulesFromInjector();
            if (!controller.isInjectorInstalled()) controller.createInjector();
            // The feature screen shows its progress while it hands the result over.
            if (auto progress = controller.progressAnimationBehavior()) progress->endAnimation();
            controller.acceptFinished();
            host_.reportFailedEdit(controller, pushed.error());
            return;
        }
    }
    controller.acceptFinished();
    if (changed) host_.updateMVViewWithMainScreenTexture();
    updateNavigationStateFromViewController(controller);
    auto presented = featureViewController_;
    featureViewController_.reset();
    if (!changed) {
        QVEventBus::post(QVScreenEvent::screenAccepted(key, changed));
        dismissFeatureViewControllerAndReserveStorage(presented);
        return;
    }
    // The frame the result arrives in keeps the edit and draws it on the feature screen; the
    // transition back (the main screen laid out into it, its bars pictured) starts a frame's time
    // later: in one frame the two held the window for over 60 ms. Touches wait meanwhile. The
    // acceptance is announced in the turn the transition starts in: what it brings on (the
    // rating dialog) comes in a later turn and finds the screen going, not a screen to cover.
    const std::weak_ptr<QVMainScreenEditing> weakSelf = weak_from_this();
    std::shared_ptr<pf::Application::IgnoringScope> ignoring = pf::Application::shared().ignoreInteractionEvents();
    pf::DispatchQueue::main()->after(kTransitionBackDelaySeconds, [weakSelf, presented, ignoring, key]() mutable {
        QVEventBus::post(QVScreenEvent::screenAccepted(key, true));
        if (auto self = weakSelf.lock()) self->dismissFeatureViewControllerAndReserveStorage(presented);
        ignoring.reset();
    });
}

void QVMainScreenEditing::dismissFeatureViewControllerAndReserveStorage(
    const std::shared_ptr<QVFeatureViewController>& presented) {
    // The next feature screen's storage is reserved once this one has gone and its output and
    // mask are back in the pool, which then keeps what the reserve would make. Made while the
    // screen still held them, a 12-megapixel output was allocated on the GPU queue during the
    // transition back, and the driver's lock on the share group's textures, held while it zeroes
    // the new memory, stalled the main thread's own texture work for hundreds of milliseconds.
    const std::weak_ptr<QVMainScreenEditing> weakSelf = weak_from_this();
    host_.editingDismissFeatureScreen(presented, [weakSelf] {
        // The transition lets go of the screen after its completion, and the screen of its
        // textures in the turns after that.
        pf::DispatchQueue::main()->async([weakSelf] {
            QVTurnByTurnRelease::afterReleases([weakSelf] {
                if (auto self = weakSelf.lock(); self && !self->featureViewController_)
                    self->reserveFeatureScreenStorage();
            });
        });
    });
}

void QVMainScreenEditing::reserveFeatureScreenStorage() {
    if (session_ && session_->mainScreenTexture())
        QVFeatureViewController::reserveFeatureTextureStorage(*session_->mainScreenTexture());
}

void QVMainScreenEditing::rejectedChanges(QVFeatureViewController& controller) {
    host_.addModulesToInjector();
    updateNavigationStateFromViewController(controller);
    auto presented = featureViewController_;
    featureViewController_.reset();
    host_.editingDismissFeatureScreen(presented, {});
    QVEventBus::post(QVScreenEvent::screenDiscarded(controller.model() ? controller.model()->key() : std::string()));
}

void QVMainScreenEditing::updateNavigationStateFromViewController(QVFeatureViewController& controller) {
    auto canvas = host_.editingMVView();
    if (canvas && controller.mvView()) canvas->navigateToStateOfView(*controller.mvView());
}

namespace {
// The cause in words without the paths it names: the folders of a photo's history are named by
// an internal identifier that means nothing to the user.
std::string causeWithoutPaths(const std::string& cause) {
    std::string words;
    std::size_t start = 0;
    while (start <= cause.size()) {
        const std::size_t end = std::min(cause.find(": ", start), cause.size());
        std::string part = cause.substr(start, end - start);
        // A quoted path goes from the part; a part that is a path goes whole.
        for (;;) {
            const std::size_t open = part.find('\'');
            const std::size_t close = open == std::string::npos ? open : part.find('\'', open + 1);
            if (close == std::string::npos) break;
            const std::size_t from = open > 0 && part[open - 1] == ' ' ? open - 1 : open;
            part.erase(from, close + 1 - from);
        }
        if (!part.empty() && part.front() != '/') words += (words.empty() ? "" : ": ") + part;
        start = end + 2;
    }
    return words.empty() ? std::string("an unknown cause") : words;
}
}  // namespace

void QVMainScreenEditing::presentFailedEditAlert(QVFeatureViewController& controller, const pf::Error& error) {
    auto model = QVAlertModel::make();
    model->setKey("edit not kept");
    // The cause (a locked store, a folder taken by a file) tells the user what to do about it.
    model->setMessage("Your edit could not be kept (" + causeWithoutPaths(qv_errorCauseDescription(error)) +
                      "). Your changes are still here: please try again.");
    model->setButtonsText({{QVAlertButtonTop, "OK"}});
    if (auto category = controller.model() ? controller.model()->featureCategory() : std::nullopt)
        model->setCategory(*category);
    controller.presentViewController(QVAlertViewController::make(model), true);
}

bool QVMainScreenEditing::cannotWriteEdits() const {
    // The data folder's own answer, asked again now: it may have filled or been made read-only
    // since the launch (and a folder that takes writes again is said to do so).
    if (pf::AppFolders::checkWritable()) return true;
    // A photo whose folder was removed while it was open has no history left to write onto.
    if (!session_ || !session_->project() || !session_->project()->hasEdits()) return false;
    const auto folder = session_->project()->sessionPath()->path();
    std::error_code error;
    return folder && !std::filesystem::is_directory(*folder, error);
}

// --- State bar.

void QVMainScreenEditing::setSession(std::shared_ptr<QVSession> session) {
    session_ = std::move(session);
    updateStateBarOnSessionChanges();
}

void QVMainScreenEditing::updateStateBarOnSessionChanges() {
    undoRedoObservation_ = {};
    redoObservation_ = {};
    compareObservation_ = {};
    if (!session_) return;
    // The blocks read the current session, so a replaced session stops driving the bar. The
    // session announces its keys after its project has changed, so the values are read here
    // rather than compared with what the change says was there before.
    const auto options = pf::ObservingOptions::New | pf::ObservingOptions::Initial;
    auto undoRedo = [this](const pf::KeyValueChange&) {
        if (!session_) return;
        const bool canUndo = session_->canUndo(), canRedo = session_->canRedo();
        if (!canUndo && !canRedo) {
            hideStateBarItem(QVStateBarItemUndo);
            hideStateBarItem(QVStateBarItemRedo);
        } else {
            showStateBarItem(QVStateBarItemUndo, canUndo);
            showStateBarItem(QVStateBarItemRedo, canRedo);
        }
    };
    undoRedoObservation_ = session_->observe("canUndo", options, undoRedo);
    redoObservation_ = session_->observe("canRedo", options, undoRedo);
    compareObservation_ = session_->observe("canUndo", options, [this](const pf::KeyValueChange&) {
        if (!session_) return;
        if (session_->canUndo())
            showStateBarItem(QVStateBarItemCompare, true);
        else
            hideStateBarItem(QVStateBarItemCompare);
    });
}

void QVMainScreenEditing::showStateBarItem(std::uint64_t item, bool enabled) {
    auto bar = host_.editingStateBar();
    if (!bar) return;
    if (enabled)
        bar->enableItem(item);
    else
        bar->disableItem(item);
    bar->showItem(item);
}

void QVMainScreenEditing::hideStateBarItem(std::uint64_t item) {
    if (auto bar = host_.editingStateBar()) bar->hideItem(item);
}

void QVMainScreenEditing::undo() {
    if (!session_) return;
    if (pf::Status s = session_->undoEdit(); !s) {
        MVLogError("Error while undoing: %s", s.error().description().c_str());
        return;
    }
    host_.updateMVViewWithMainScreenTexture();
}

void QVMainScreenEditing::redo() {
    if (!session_) return;
    if (pf::Status s = session_->redoEdit(); !s) {
        MVLogError("Error while redoing: %s", s.error().description().c_str());
        return;
    }
    host_.updateMVViewWithMainScreenTexture();
}

void QVMainScreenEditing::stateBarItemPressed(std::uint64_t item) {
    if (item == QVStateBarItemUndo) undo();
    if (item == QVStateBarItemRedo) redo();
}

void QVMainScreenEditing::stateBarItemTouchedDown(std::uint64_t item) {
    if (item == QVStateBarItemCompare) setShowOriginal(true);
}

void QVMainScreenEditing::stateBarItemTouchedUp(std::uint64_t item) {
    if (item == QVStateBarItemCompare) setShowOriginal(false);
}

// --- Compare.

void QVMainScreenEditing::setShowOriginal(bool showOriginal) {
    showOriginal_ = showOriginal;
    if (auto canvas = host_.editingMVView()) canvas->setNeedsDisplay();
}

bool QVMainScreenEditing::drawOriginalAsOverlay() const {
    if (!session_ || !session_->uneditedTexture() || !session_->mainScreenTexture()) return false;
    if (session_->uneditedTexture()->size() == session_->mainScreenTexture()->size()) return false;
    return showOriginal_;
}

std::shared_ptr<MVTexture> QVMainScreenEditing::alternativeContentTexture() const {
    return showOriginal_ && session_ ? session_->uneditedTexture() : nullptr;
}

cv::Rect2d QVMainScreenEditing::originalOverlayRect(cv::Size2d framebufferSize, cv::Size2d textureSize) {
    const double scale =
        std::min(framebufferSize.width / textureSize.width, framebufferSize.height / textureSize.height);
    const double w = std::round(textureSize.width * scale), h = std::round(textureSize.height * scale);
    return {framebufferSize.width * 0.5 - w * 0.5, framebufferSize.height * 0.5 - h * 0.5, w, h};
}

void QVMainScreenEditing::drawOriginalOverlay(MVView& view) {
    if (!drawOriginalAsOverlay()) return;
    const std::shared_ptr<MVTexture> original = session_->uneditedTexture();
    auto context = MVGLContext::currentContext();
    MVAssert(context != nullptr, "The canvas draws with a current GL context");
    const cv::Size2d framebuffer = view.framebufferSize();
    context->executeAndPreserveState([&](MVGLContext& gl) {
        gl.setScissorTestEnabled(false);
        auto drawer = MVRectDrawer::drawerWithSourceTexture(original);
        const cv::Size2d size = original->size();
        drawer->drawRectInFramebufferWithSize(originalOverlayRect(framebuffer, size), framebuffer,
                                              cv::Rect2d(0, 0, size.width, size.height));
    });
}

// --- Canvas gestures.

void QVMainScreenEditing::postCanvasGesture(std::uint64_t gesture) {
    QVEventBus::post(QVGestureEvent::gestureBegan(gesture));
    QVEventBus::post(QVGestureEvent::gestureEnded(gesture));
}
