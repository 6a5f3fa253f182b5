#include "app/shell/screen/QVMainViewControllerEditing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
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
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Application.h"

namespace {

void qvMainScreenGesture(std::uint64_t gesture) {
    QVEventBus::post(QVGestureEvent::gestureBegan(gesture));
    QVEventBus::post(QVGestureEvent::gestureEnded(gesture));
}

}  // namespace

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

void QVMainViewControllerEditing::mainMenu(QVMainMenuView&, QVFeatureType featurePressed) {
    if (!session_) return;
    presentFeature(featurePressed);
}

void QVMainViewControllerEditing::presentFeature(QVFeatureType featureType) {
    // A presentation runs already: it would drop this one, so nothing is taken away for it.
    if (pf::Application::shared().isIgnoringInteractionEvents() || featureViewController_) return;
    const pf::Class* cls = featureType.featureViewControllerClass();
    if (!cls) return;
    presentFeatureOfClass(*cls);
}

void QVMainViewControllerEditing::presentFeatureOfClass(const pf::Class& featureViewControllerClass) {
    if (pf::Application::shared().isIgnoringInteractionEvents() || featureViewController_) return;
    const pf::Class* cls = &featureViewControllerClass;

    removeModulesFromInjector();
    std::optional<MVViewNavigationState> canvasState;
    if (auto canvas = editingMVView()) canvasState = canvas->navigationState();
    std::shared_ptr<QVPhotoDrawerNavigationState> drawerState;
    if (auto drawer = editingPhotoDrawerBehavior()) drawerState = drawer->navigationState();
    auto navigationState = QVNavigationState::navigationStateWithMVViewState(canvasState, drawerState);

    auto made = cls->makeWithArguments(pf::Array{pf::Value(session_), pf::Value(navigationState)});
    auto controller = made ? std::dynamic_pointer_cast<QVFeatureViewController>(*made) : nullptr;
    if (!controller) {
        MVLogError("Could not make the feature screen %s: %s", cls->name().c_str(),
                   made ? "not a feature screen" : made.error().debugDescription().c_str());
        addModulesToInjector();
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
        addModulesToInjector();
        reportUnopenedFeature(unreadable);
        return;
    }
    auto self = std::dynamic_pointer_cast<QVMainViewControllerEditing>(transitionMainViewController());
    MVAssert(self != nullptr, "The main screen is the feature screen's delegate");
    controller->setDelegate(std::static_pointer_cast<QVFeatureViewControllerDelegate>(self));
    featureViewController_ = controller;

    const std::weak_ptr<QVMainViewControllerEditing> weakSelf = self;
    const std::weak_ptr<QVFeatureViewController> weakController = controller;
    presentFeatureViewController(controller, [weakSelf, weakController](bool presented) {
        if (presented) return;
        // The feature screen never came up: the main screen takes its place back.
        auto main = weakSelf.lock();
        if (!main) return;
        const auto dropped = weakController.lock();
        if (main->featureViewController_ == dropped) main->featureViewController_.reset();
        // A screen whose view was built has put its own module in: it leaves before the main
        // screen's comes back.
        if (dropped) dropped->restoreInjector();
        main->addModulesToInjector();
    });
}

// --- Taking the result back.

void QVMainViewControllerEditing::featureViewControllerAcceptedChanges(QVFeatureViewController& controller,
                                                                       const std::shared_ptr<MVTexture>& editedTexture,
                                                                       bool changed) {
    addModulesToInjector();
    if (!changed || !editedTexture || !session_) {
        keepAcceptedChanges(controller, editedTexture, changed, nullptr);
        return;
    }
    // The edit's files (a large photo's pixels read back, encoded, written and flushed) are made
    // off the main thread; the feature screen's progress goes on meanwhile and touches wait. The
    // push then only renames them into place and records them.
    const std::weak_ptr<QVMainViewControllerEditing> weakSelf =
        std::dynamic_pointer_cast<QVMainViewControllerEditing>(transitionMainViewController());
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

QVMainViewControllerEditing::QVTouchesWait::QVTouchesWait() {
    pf::Application::shared().beginIgnoringInteractionEvents();
}

QVMainViewControllerEditing::QVTouchesWait::~QVTouchesWait() {
    end();
}

void QVMainViewControllerEditing::QVTouchesWait::end() {
    if (ended_.exchange(true)) return;
    // The last holder may go on a worker thread: the toolkit hears of it on the main thread.
    if (pf::RunLoop::isMainThread())
        pf::Application::shared().endIgnoringInteractionEvents();
    else
        pf::DispatchQueue::main()->async([] { pf::Application::shared().endIgnoringInteractionEvents(); });
}

void QVMainViewControllerEditing::keepAcceptedChanges(QVFeatureViewController& controller,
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
                reportEditsKeptInMemoryOnly(pf::AppFolders::writesRefused().value_or(cause));
            } else {
                pushed = kept;
            }
        }
        if (!pushed) {
            MVLogError("The edit could not be kept: %s", qv_errorCauseDescription(pushed.error()).c_str());
            // The result stays on the feature screen, which stays up: the main screen steps back
            // out of the injector and the feature screen's module returns.
            removeModulesFromInjector();
            if (!controller.isInjectorInstalled()) controller.createInjector();
            // The feature screen shows its progress while it hands the result over.
            if (auto progress = controller.progressAnimationBehavior()) progress->endAnimation();
            controller.acceptFinished();
            reportFailedEdit(controller, pushed.error());
            return;
        }
    }
    controller.acceptFinished();
    QVEventBus::post(QVScreenEvent::screenAccepted(key, changed));
    if (changed) updateMVViewWithMainScreenTexture();
    updateNavigationStateFromViewController(controller);
    auto presented = featureViewController_;
    featureViewController_.reset();
    dismissFeatureViewControllerAndReserveStorage(presented);
}

void QVMainViewControllerEditing::dismissFeatureViewControllerAndReserveStorage(
    const std::shared_ptr<QVFeatureViewController>& presented) {
    // The next feature screen's storage is reserved once this one has gone and its output and
    // mask are back in the pool, which then keeps what the reserve would make. Made while the
    // screen still held them, a 12-megapixel output was allocated on the GPU queue during the
    // transition back, and the driver's lock on the share group's textures, held while it zeroes
    // the new memory, stalled the main thread's own texture work for hundreds of milliseconds.
    const std::weak_ptr<QVMainViewControllerEditing> weakSelf =
        std::dynamic_pointer_cast<QVMainViewControllerEditing>(transitionMainViewController());
    dismissFeatureViewController(presented, [weakSelf] {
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

void QVMainViewControllerEditing::reserveFeatureScreenStorage() {
    if (session_ && session_->mainScreenTexture())
        QVFeatureViewController::reserveFeatureTextureStorage(*session_->mainScreenTexture());
}

void QVMainViewControllerEditing::featureViewControllerRejectedChanges(QVFeatureViewController& controller) {
    addModulesToInjector();
    updateNavigationStateFromViewController(controller);
    auto presented = featureViewController_;
    featureViewController_.reset();
    dismissFeatureViewController(presented);
    QVEventBus::post(QVScreenEvent::screenDiscarded(controller.model() ? controller.model()->key() : std::string()));
}

void QVMainViewControllerEditing::updateNavigationStateFromViewController(QVFeatureViewController& controller) {
    auto canvas = editingMVView();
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

void QVMainViewControllerEditing::reportFailedEdit(QVFeatureViewController& controller, const pf::Error& error) {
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

void QVMainViewControllerEditing::reportUnopenedFeature(const std::string&) {}

void QVMainViewControllerEditing::reportEditsKeptInMemoryOnly(const std::string&) {}

bool QVMainViewControllerEditing::cannotWriteEdits() const {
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

void QVMainViewControllerEditing::setSession(std::shared_ptr<QVSession> session) {
    session_ = std::move(session);
    updateStateBarOnSessionChanges();
}

void QVMainViewControllerEditing::updateStateBarOnSessionChanges() {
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

void QVMainViewControllerEditing::showStateBarItem(std::uint64_t item, bool enabled) {
    auto bar = editingStateBar();
    if (!bar) return;
    if (enabled)
        bar->enableItem(item);
    else
        bar->disableItem(item);
    bar->showItem(item);
}

void QVMainViewControllerEditing::hideStateBarItem(std::uint64_t item) {
    if (auto bar = editingStateBar()) bar->hideItem(item);
}

void QVMainViewControllerEditing::undo() {
    if (!session_) return;
    if (pf::Status s = session_->undoEdit(); !s) {
        MVLogError("Error while undoing: %s", s.error().debugDescription().c_str());
        return;
    }
    updateMVViewWithMainScreenTexture();
}

void QVMainViewControllerEditing::redo() {
    if (!session_) return;
    if (pf::Status s = session_->redoEdit(); !s) {
        MVLogError("Error while redoing: %s", s.error().debugDescription().c_str());
        return;
    }
    updateMVViewWithMainScreenTexture();
}

void QVMainViewControllerEditing::stateBarViewItemPressed(QVStateBarView&, std::uint64_t item) {
    if (item == QVStateBarItemUndo) undo();
    if (item == QVStateBarItemRedo) redo();
}

void QVMainViewControllerEditing::stateBarViewItemTouchedDown(QVStateBarView&, std::uint64_t item) {
    if (item == QVStateBarItemCompare) setShowOriginal(true);
}

void QVMainViewControllerEditing::stateBarViewItemTouchedUp(QVStateBarView&, std::uint64_t item) {
    if (item == QVStateBarItemCompare) setShowOriginal(false);
}

// --- Compare.

void QVMainViewControllerEditing::setShowOriginal(bool showOriginal) {
    showOriginal_ = showOriginal;
    if (auto canvas = editingMVView()) canvas->setNeedsDisplay();
}

bool QVMainViewControllerEditing::drawOriginalAsOverlay() const {
    if (!session_ || !session_->uneditedTexture() || !session_->mainScreenTexture()) return false;
    if (session_->uneditedTexture()->size() == session_->mainScreenTexture()->size()) return false;
    return showOriginal_;
}

std::shared_ptr<MVTexture> QVMainViewControllerEditing::alternativeContentTexture() {
    return showOriginal_ && session_ ? session_->uneditedTexture() : nullptr;
}

bool QVMainViewControllerEditing::mvViewDrawProcessedContent(MVView&, const std::shared_ptr<MVTexture>&,
                                                             const cv::Rect2d&) {
    return drawOriginalAsOverlay();
}

cv::Rect2d QVMainViewControllerEditing::originalOverlayRect(cv::Size2d framebufferSize, cv::Size2d textureSize) {
    const double scale =
        std::min(framebufferSize.width / textureSize.width, framebufferSize.height / textureSize.height);
    const double w = std::round(textureSize.width * scale), h = std::round(textureSize.height * scale);
    return {framebufferSize.width * 0.5 - w * 0.5, framebufferSize.height * 0.5 - h * 0.5, w, h};
}

void QVMainViewControllerEditing::mvViewDrawOverlayAboveContentWithTransform(MVView& view, const pf::AffineTransform&) {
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

void QVMainViewControllerEditing::mvViewUserPanned() {
    qvMainScreenGesture(QVGestureEvent::Pan);
}
void QVMainViewControllerEditing::mvViewUserPinched() {
    qvMainScreenGesture(QVGestureEvent::Pinch);
}
void QVMainViewControllerEditing::mvViewUserDoubleTapped() {
    qvMainScreenGesture(QVGestureEvent::DoubleTap);
}

// --- Canvas and pane gestures.

void QVMainViewControllerEditing::addSingleTapGestureRecognizer() {
    auto canvas = editingMVView();
    if (!canvas) return;
    if (mvViewSingleTapRecognizer_) canvas->removeGestureRecognizer(mvViewSingleTapRecognizer_.get());
    // The canvas may outlive the screen: the recognizer holds the screen weakly.
    const std::weak_ptr<QVMainViewControllerEditing> weakSelf =
        std::dynamic_pointer_cast<QVMainViewControllerEditing>(transitionMainViewController());
    mvViewSingleTapRecognizer_ = pf::TapGestureRecognizer::make([weakSelf](pf::GestureRecognizer& recognizer) {
        auto self = weakSelf.lock();
        if (self && recognizer.state() == pf::GestureRecognizerState::Ended) self->mvViewSingleTap();
    });
    canvas->addGestureRecognizer(mvViewSingleTapRecognizer_);
    updateCanvasGestureDependencies();
}

void QVMainViewControllerEditing::mvViewSingleTap() {
    if (auto pane = transitionMainMenuView()) pane->toggleStateWithCompletion();
}

void QVMainViewControllerEditing::addMenuScreenEdgeMenuGestureRecognizer() {
    auto canvas = editingMVView();
    auto pane = transitionMainMenuView();
    if (!canvas || !pane) return;
    if (screenEdgeMenuPanRecognizer_)
        if (auto on = screenEdgeMenuPanRecognizer_->view())
            on->removeGestureRecognizer(screenEdgeMenuPanRecognizer_.get());
    const std::weak_ptr<QVMainMenuView> weakPane = pane;
    screenEdgeMenuPanRecognizer_ =
        pf::ScreenEdgePanGestureRecognizer::make(pf::RectEdgeRight, [weakPane](pf::GestureRecognizer& recognizer) {
            if (auto menu = weakPane.lock()) menu->didPan(recognizer);
        });
    canvas->addGestureRecognizer(screenEdgeMenuPanRecognizer_);
    updateCanvasGestureDependencies();
}

void QVMainViewControllerEditing::updateCanvasGestureDependencies() {
    auto canvas = editingMVView();
    if (!canvas) return;
    // A double tap zooms and never also toggles the pane; a drag from the right edge moves the
    // pane and not the photo.
    if (mvViewSingleTapRecognizer_ && canvas->doubleTapGestureRecognizer())
        mvViewSingleTapRecognizer_->requireGestureRecognizerToFail(canvas->doubleTapGestureRecognizer());
    if (screenEdgeMenuPanRecognizer_ && canvas->panGestureRecognizer()) {
        MVLogDebug("MVView panGestureRecognizer was replaced");
        canvas->panGestureRecognizer()->requireGestureRecognizerToFail(screenEdgeMenuPanRecognizer_);
    }
}

void QVMainViewControllerEditing::updateMenuGestureRecognizers(const pf::TraitCollection& traits) {
    qv_verticalRegular(
        traits,
        [this] {
            removeTopBarViewMenuGestureRecognizer();
            if (screenEdgeMenuPanRecognizer_) screenEdgeMenuPanRecognizer_->setEnabled(true);
        },
        [this] {
            addTopBarViewMenuGestureRecognizer();
            if (screenEdgeMenuPanRecognizer_) screenEdgeMenuPanRecognizer_->setEnabled(false);
        });
}

void QVMainViewControllerEditing::addTopBarViewMenuGestureRecognizer() {
    removeTopBarViewMenuGestureRecognizer();
    auto topBar = transitionTopBar();
    auto pane = transitionMainMenuView();
    if (!topBar || !pane) return;
    const std::weak_ptr<QVMainMenuView> weakPane = pane;
    topBarMenuPanRecognizer_ = pf::PanGestureRecognizer::make([weakPane](pf::GestureRecognizer& recognizer) {
        if (auto menu = weakPane.lock()) menu->didPan(recognizer);
    });
    topBar->addGestureRecognizer(topBarMenuPanRecognizer_);
}

void QVMainViewControllerEditing::removeTopBarViewMenuGestureRecognizer() {
    if (!topBarMenuPanRecognizer_) return;
    if (auto on = topBarMenuPanRecognizer_->view()) on->removeGestureRecognizer(topBarMenuPanRecognizer_.get());
    topBarMenuPanRecognizer_.reset();
}
