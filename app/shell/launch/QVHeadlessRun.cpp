/*
 * Drives the launched application from code: a step starts something on the main or root
 * controller, much as a tap would, then runs the main run loop until a condition holds or the time
 * is up. Nothing is kept here between calls; the state lives in the controllers and the shared
 * render server, so the caller sets the order, such as openPhoto before waitUntilSettled with its
 * asset, or openFeature before openHelpDrawer. A wait that succeeds draws one more frame before it
 * returns, and writeScreenshot can then save the window. Failures come back as status values with
 * a message for the person running the program.
 */
#include "app/shell/launch/QVHeadlessRun.h"

#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/help/drawer/QVHelpDrawerBehavior.h"
#include "app/help/views/QVHelpCells.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/top/QVMenuTopModel.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/menu/model/QVMenuNavigationItem.h"
#include "app/library/assets/QVFilePath.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/bars/QVActivityIndicatorViewController.h"
#include "app/toolbars/cells/QVPresetCell.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/tutorials/QVSlideshowView.h"
#include "app/tutorials/catalog/QVTutorialsCatalogView.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/tutorials/menu/QVMenuTutorialsItem.h"
#include "app/tutorials/screens/QVTutorialSlideViewController.h"
#include "app/tutorials/screens/QVTutorialViewController.h"
#include "app/tutorials/screens/QVTutorialsCatalogViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/NotificationEntryPoint.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/graphics/Image.h"
#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/ScrollView.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<QVMainViewController> QVHeadlessRun::mainScreen(const QVAppDelegate& delegate) {
    auto root = delegate.rootViewController();
    // The callers test this null to tell that there is no launched application to work on.
    return root ? root->mainViewController() : nullptr;
}

pf::Result<std::shared_ptr<pf::Object>> QVHeadlessRun::openPhoto(const QVAppDelegate& delegate,
                                                                 const std::filesystem::path& path) {
    auto main = mainScreen(delegate);
    if (!main) return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    std::error_code error;
    // The error_code overload does not throw: a missing path, a folder or an unreadable parent all
    // give false and end in the same error.
    if (!std::filesystem::is_regular_file(path, error))
        return qv_errorWithCode(QVErrorCodeNotFound, "No photo file at " + path.string());
    // The path is made absolute first, so the asset does not depend on the working directory
    // staying the same while it loads.
    auto asset =
        QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(std::filesystem::absolute(path, error).string()));
    // A photo asked for by name that cannot be opened is said so, like a photo picked in the strip;
    // what was shown stays.
    main->loadAsset(asset, true);
    // The load may still be running at this point. The caller hands this same object to
    // waitUntilSettled, which compares pointers to learn whether this photo won or failed.
    return std::shared_ptr<pf::Object>(asset);
}

pf::Status QVHeadlessRun::waitUntilSettled(const QVAppDelegate& delegate, double timeoutSeconds,
                                           const std::shared_ptr<pf::Object>& expectedAsset) {
    auto main = mainScreen(delegate);
    if (!main) return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    auto& server = pf::RenderServer::shared();
    // Both flags are set from inside the wait's condition and read after it, to tell an early end
    // from a real settling.
    bool failed = false, empty = false;
    const bool settled = pf::RunLoop::main()->runUntil(
        [&] {
            // Two signs of failure: the main screen is on another asset, or it still holds this
            // one but recorded it as failed. Returning true ends the wait at once instead of using
            // up the timeout. Without an expected asset this test is skipped.
            if (expectedAsset && (main->activeAsset() != expectedAsset || main->lastFailedAsset() == expectedAsset))
                return failed = true;
            if (main->noPhotoMessageLabel() && !main->noPhotoMessageLabel()->isHidden()) return empty = true;
            // A session alone is not enough: the previous photo's session may still be there while
            // a new image request runs.
            if (!main->session() || main->activeImageRequestOperation()) return false;
            // The overlay may not exist, and then there is no progress to wait for. While it dims
            // or shows its animation the load is not over, even if the layers happen to be still.
            auto progress = main->progressOverlay() ? main->progressOverlay()->progressAnimationBehavior() : nullptr;
            if (progress && (progress->dimming() || progress->isProgressAnimationVisible())) return false;
            return server.isSettled();
        },
        timeoutSeconds);
    // The flags must be looked at before the settled result, because the condition also returned
    // true for these failures and settled is true for them.
    if (failed) {
        std::string message = "The photo could not be opened";
        if (main->lastLoadError()) message += ". " + qv_errorCauseDescription(*main->lastLoadError());
        return qv_errorWithCode(QVErrorCodeLoadingFailed, message);
    }
    if (empty) return qv_errorWithCode(QVErrorCodeLoadingFailed, std::string("No photo could be opened"));
    // std::to_string writes a double with six decimals, so a timeout of 10 reads as "10.000000 s"
    // in the message.
    if (!settled)
        return qv_errorWithCode(QVErrorCodeUnknownFailure,
                                "The main screen did not settle within " + std::to_string(timeoutSeconds) + " s");
    server.renderFrame();
    return {};
}

namespace {

// Whether every preset shown in the screen's bar has its thumbnail: presets render theirs after
// the screen has come to rest.
bool presetThumbnailsShown(const QVFeatureViewController& screen) {
    // Only the cells now visible in the bar are looked at, so presets scrolled out of view do not
    // hold up the wait. No toolbars or no visible bar counts as done, since there is nothing to
    // wait for.
    auto toolbars = screen.toolbarsViewController();
    auto bar = toolbars ? toolbars->visibleBar() : nullptr;
    if (!bar) return true;
    for (const auto& path : bar->indexPathsForVisibleItems()) {
        auto cell = std::dynamic_pointer_cast<QVPresetCell>(bar->cellForItemAtIndexPath(path));
        if (!cell) continue;
        auto preset = std::dynamic_pointer_cast<QVFeaturePresetItem>(cell->featureItem());
        // A preset without a thumbnail renderer will not get a picture this way, so only one that
        // has a renderer and still no image keeps the answer at false.
        if (preset && preset->thumbnailRenderer() && !cell->thumbnailImage()) return false;
    }
    return true;
}

std::string lowercased(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, so each byte goes through unsigned char first. The text was taken by value, so the
    // caller's string is unchanged.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

pf::Status QVHeadlessRun::openFeature(const QVAppDelegate& delegate, const std::string& name, double timeoutSeconds) {
    auto main = mainScreen(delegate);
    if (!main) return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    std::optional<QVFeatureType> found;
    std::string known;
    // Walks the feature values up from 0 and stops at the first one without a short name. The
    // values must therefore follow each other without a gap: with names at 0, 1 and 3, the one at
    // 3 would not be found.
    for (std::int64_t value = 0;; ++value) {
        const QVFeatureType type(value);
        auto shortName = type.shortName();
        if (!shortName) break;
        // Both sides are lowercased, so "tiltshift" finds "TiltShift". The loop goes on after a
        // match because the list of known names is still being built for the error message.
        if (lowercased(*shortName) == lowercased(name)) found = type;
        // The separator goes before each name but the first, so two names give "Clarity,
        // TiltShift".
        known += (known.empty() ? "" : ", ") + *shortName;
    }
    if (!found) return qv_errorWithCode(QVErrorCodeNotFound, "No feature is named \"" + name + "\" (" + known + ")");
    if (!found->featureViewControllerClass())
        return qv_errorWithCode(QVErrorCodeNotFound, "The feature " + *found->shortName() + " has no screen yet");
    // Checked after the name, so a misspelt feature is reported as such even when no photo is
    // open.
    if (!main->session())
        return qv_errorWithCode(QVErrorCodeNotFound, std::string("No photo is open to edit"));
    main->presentFeature(*found);
    // A screen that cannot open (its shipped file cannot be read) is never made and has said why:
    // there is nothing to wait for.
    if (!main->featureViewController())
        return qv_errorWithCode(QVErrorCodeLoadingFailed,
                                "The " + *found->shortName() + " screen cannot open; the log above says why");
    auto root = delegate.rootViewController();
    auto& server = pf::RenderServer::shared();
    const bool settled = pf::RunLoop::main()->runUntil(
        [&] {
            // Fetched anew on each pass, because the screen may go away again while the run loop
            // turns.
            auto screen = main->featureViewController();
            // Being set on the main screen is not enough: the root must present this very
            // controller and its presentation must have ended, or the picture would catch it
            // halfway in.
            if (!screen || root->presentedViewController() != screen || screen->isBeingPresented()) return false;
            return presetThumbnailsShown(*screen) && server.isSettled();
        },
        timeoutSeconds);
    // The second test covers a screen that is gone by the time the wait ends.
    if (!settled || !main->featureViewController())
        return qv_errorWithCode(QVErrorCodeUnknownFailure,
                                "The " + *found->shortName() + " screen did not come up within " +
                                    std::to_string(timeoutSeconds) + " s");
    server.renderFrame();
    return {};
}

pf::Status QVHeadlessRun::openHelpDrawer(const QVAppDelegate& delegate, double timeoutSeconds) {
    auto main = mainScreen(delegate);
    // One null check below covers three cases: no launched application, no feature screen and a
    // screen without a help drawer.
    auto screen = main ? main->featureViewController() : nullptr;
    if (!screen || !screen->helpDrawerBehavior())
        return qv_errorWithCode(QVErrorCodeNotFound, std::string("No feature screen is open"));
    auto behavior = screen->helpDrawerBehavior();
    // The drawer may already be on its way, having opened by itself on the feature's first
    // entrance; asking it to open again is skipped then.
    if (!behavior->isDrawerInteractionInProgress()) behavior->openHelpDrawer();
    auto& server = pf::RenderServer::shared();
    const auto loading = [&behavior] {
        auto content = behavior->helpDrawerViewController()->helpViewController();
        // Content that does not exist yet counts as loading, so the wait does not end on an empty
        // drawer.
        if (!content || !content->helpView()) return true;
        // Only visible cells are asked, and cells of other kinds have no indicator to wait for.
        for (const auto& cell : content->helpView()->collectionView()->visibleCells())
            if (auto resource = std::dynamic_pointer_cast<QVHelpResourceCell>(cell);
                resource && resource->activityIndicatorView()->isAnimating())
                return true;
        return false;
    };
    // The help never comes to rest: its clips play on and its pictures' curtains cycle. The drawer
    // has settled once it is up, nothing in it moves but what its list shows, nothing loads and
    // the list itself is still.
    const auto drawerMoving = [&behavior] {
        auto drawer = behavior->helpDrawerViewController()->helpDrawerView();
        if (behavior->isAnimating() || !drawer) return true;
        auto content = behavior->helpDrawerViewController()->helpViewController();
        // The list's layer serves only as a marker for the walk below. Without a list it is null,
        // no layer matches it, and the whole drawer is searched.
        const pf::Layer* list = content && content->helpView() ? content->helpView()->collectionView()->layer().get() : nullptr;
        // A std::function rather than a plain lambda, because it has to call itself for the
        // sublayers. One animated layer outside the list is enough to answer true.
        std::function<bool(const pf::Layer&)> moves = [&](const pf::Layer& layer) {
            // The walk stops at the list and does not go into its sublayers, where clips and
            // curtains keep animating. This test must come before the one for animation keys.
            if (&layer == list) return false;
            if (!layer.animationKeys().empty()) return true;
            for (const auto& sublayer : layer.sublayers())
                if (moves(*sublayer)) return true;
            return false;
        };
        return moves(*drawer->layer());
    };
    const bool settled = pf::RunLoop::main()->runUntil(
        [&] {
            if (!behavior->isHelpVisible() || loading() || drawerMoving()) return false;
            // The other waits ask the server whether all is settled; that would not come true with
            // clips playing. These narrower tests stand in for it: no pictures awaited, no scroll
            // view moving and no dynamic animator running.
            return !server.isAwaitingPictures() && pf::ScrollView::movingCount() == 0 &&
                   pf::DynamicAnimator::runningCount() == 0;
        },
        timeoutSeconds);
    if (!settled)
        return qv_errorWithCode(QVErrorCodeUnknownFailure,
                                "The help drawer did not settle within " + std::to_string(timeoutSeconds) + " s");
    server.renderFrame();
    return {};
}

pf::Status QVHeadlessRun::openMenu(const QVAppDelegate& delegate, const std::string& name, double timeoutSeconds) {
    auto root = delegate.rootViewController();
    if (!root || !mainScreen(delegate))
        return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    // These two names are taken out before the lookup below, as they stand for whole flows with
    // presses and not for a single menu file.
    if (name == QVMenuTopModel::ModelName) return openProductMenu(delegate, timeoutSeconds);
    if (name == "Tutorials") return openTutorialsCatalog(delegate, timeoutSeconds);
    // The menu file is opened as a navigation row naming it would open it.
    auto row = std::make_shared<QVMenuNavigationItem>();
    row->setTarget(name);
    auto screen = row->targetViewController();
    // The row's own error is passed on as it is, so the caller learns why the menu file did not
    // give a screen.
    if (!screen) return screen.error();
    auto navigation = pf::NavigationController::make(*screen);
    root->presentViewController(navigation, false);
    auto& server = pf::RenderServer::shared();
    const bool settled = pf::RunLoop::main()->runUntil(
        [&] {
            // Compared with the controller made above, so another screen presented on the root
            // does not count as this menu.
            if (root->presentedViewController() != navigation || navigation->isBeingPresented()) return false;
            return server.isSettled();
        },
        timeoutSeconds);
    if (!settled)
        return qv_errorWithCode(QVErrorCodeUnknownFailure, "The menu " + name + " did not come up within " +
                                                               std::to_string(timeoutSeconds) + " s");
    server.renderFrame();
    return {};
}

namespace {

// Runs the main run loop until nothing on screen moves and the check holds.
bool settleUntil(const std::function<bool()>& check, double timeoutSeconds) {
    auto& server = pf::RenderServer::shared();
    // The check runs before the server is asked, and the order matters: tutorialSettled stops
    // slideshows as it checks, and only after that can the screen come to rest. The check runs on
    // each pass, so it must bear being repeated.
    return pf::RunLoop::main()->runUntil(
        [&] { return check() && server.isSettled(); }, timeoutSeconds);
}

// A tutorial on top that has built its pages, or anything else on top that is no activity screen.
// The slideshows of a built tutorial are stopped on their first picture: a slide of several
// pictures loops for as long as it shows, and the screen would never come to rest.
bool tutorialSettled(const QVAppDelegate& delegate) {
    auto root = delegate.rootViewController();
    auto top = root ? root->topPresentedViewController() : nullptr;
    // The activity screen stands there only while the real content loads, so resting on it must
    // not end the wait.
    if (!top || std::dynamic_pointer_cast<QVActivityIndicatorViewController>(top)) return false;
    // A tutorial may sit inside a navigation controller; the screen that counts is then the one on
    // top of its stack.
    if (auto navigation = std::dynamic_pointer_cast<pf::NavigationController>(top)) top = navigation->topViewController();
    if (auto tutorial = std::dynamic_pointer_cast<QVTutorialViewController>(top)) {
        // Without pages the tutorial is either still loading or has failed. Something presented
        // over it, such as an alert, is taken as the final result; otherwise the wait goes on.
        if (!tutorial->pageViewController()) return tutorial->presentedViewController() != nullptr;
        for (const auto& slide : tutorial->screenControllers())
            if (slide->slideshowView()) slide->slideshowView()->pauseAndRemoveOngoingAnimations();
        return true;
    }
    return true;
}

}  // namespace

pf::Status QVHeadlessRun::openTutorialsCatalog(const QVAppDelegate& delegate, double timeoutSeconds) {
    // The menu and the catalog each get the full timeout, so with 10 seconds the call may take up
    // to about 20.
    if (pf::Status opened = openProductMenu(delegate, timeoutSeconds); !opened) return opened;
    auto root = delegate.rootViewController();
    auto menu = std::dynamic_pointer_cast<QVMenuTopViewController>(root->topPresentedViewController());
    std::shared_ptr<QVMenuTutorialsCell> cell;
    if (menu && menu->rootController())
        for (const auto& visible : menu->rootController()->tableView()->visibleCells())
            if (auto found = std::dynamic_pointer_cast<QVMenuTutorialsCell>(visible)) cell = found;
    if (!cell) return qv_errorWithCode(QVErrorCodeNotFound, std::string("The settings menu has no tutorials row"));
    cell->buttonPressed();
    std::shared_ptr<QVTutorialsCatalogViewController> catalog;
    const bool settled = settleUntil(
        [&] {
            // The catalog may be on top of either side of the split, and either side may be
            // missing. The pointer is declared outside the condition, so a catalog found on one
            // pass is kept for the next ones.
            for (const auto& stack : {menu->splitDetailController(), menu->splitMasterController()})
                if (auto found = stack ? std::dynamic_pointer_cast<QVTutorialsCatalogViewController>(stack->topViewController())
                                       : nullptr)
                    catalog = found;
            // A catalogue that cannot be read says so in an alert, which may be presented from
            // above the catalogue's own screen.
            if (!catalog || catalog->presentedViewController() ||
                std::dynamic_pointer_cast<QVAlertViewController>(root->topPresentedViewController()))
                return catalog != nullptr;
            // The screen exists before its data does; until the data is there, no cells could show
            // that something is loading.
            if (!catalog->catalog()) return false;
            for (const auto& box : catalog->tutorialsCatalogView()->collectionView()->visibleCells())
                if (auto item = std::dynamic_pointer_cast<QVTutorialsCatalogItemCellView>(box);
                    item && item->activityIndicatorView()->isAnimating())
                    return false;
            return true;
        },
        timeoutSeconds);
    if (!settled)
        return qv_errorWithCode(QVErrorCodeUnknownFailure, "The tutorials catalog did not settle within " +
                                                               std::to_string(timeoutSeconds) + " s");
    pf::RenderServer::shared().renderFrame();
    return {};
}

pf::Status QVHeadlessRun::openURL(const QVAppDelegate& delegate, const std::string& url, double timeoutSeconds) {
    if (!mainScreen(delegate))
        return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    // The message shows the link through shownLink and not as it was passed in; keep to that
    // wherever a link is put into text.
    if (!pf::NotificationEntryPoint::shared().openUrl(url))
        return qv_errorWithCode(QVErrorCodeInvalidData,
                                "The link " + QVDeepLinkHandlerRouter::shownLink(url) + " is not opened by the application");
    // The activity screen comes on the next turns; a handler that shows nothing settles at once.
    (void)pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    if (!settleUntil([&] { return tutorialSettled(delegate); }, timeoutSeconds))
        return qv_errorWithCode(QVErrorCodeUnknownFailure,
                                "What the link " + QVDeepLinkHandlerRouter::shownLink(url) + " opens did not settle within " +
                                    std::to_string(timeoutSeconds) + " s");
    pf::RenderServer::shared().renderFrame();
    return {};
}

pf::Status QVHeadlessRun::openProductMenu(const QVAppDelegate& delegate, double timeoutSeconds) {
    auto main = mainScreen(delegate);
    if (!main) return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    // A menu file that cannot be read opens no menu: that is the answer, at once.
    auto injector = pf::Injector::defaultInjector();
    auto loader = injector ? injector->get<QVMTLLoader>() : nullptr;
    // The model is loaded here only to learn whether it can be and is then dropped. Without this,
    // an unreadable file would show up only as a timeout.
    if (auto model = QVMenuTopViewController::loadRootModel(loader ? *loader : QVMTLLoader()); !model)
        return qv_errorWithCode(QVErrorCodeInvalidData, model.error().localizedDescription());
    // Calls the main screen's top bar handler directly, so the menu opens by the same route as a
    // real press.
    main->mainTopBarView(*main->topBarView(), QVMainTopBarButtonProduct);
    auto& server = pf::RenderServer::shared();
    std::shared_ptr<pf::ViewController> menu;
    const bool settled = pf::RunLoop::main()->runUntil(
        [&] {
            auto root = delegate.rootViewController();
            // The cast gives null for any other screen on top, so the wait goes on until the
            // settings menu itself is there.
            menu = std::dynamic_pointer_cast<QVMenuTopViewController>(root ? root->topPresentedViewController() : nullptr);
            if (!menu || menu->isBeingPresented()) return false;
            return server.isSettled();
        },
        timeoutSeconds);
    if (!settled)
        return qv_errorWithCode(QVErrorCodeUnknownFailure, "The settings menu did not come up within " +
                                                               std::to_string(timeoutSeconds) + " s");
    server.renderFrame();
    return {};
}

pf::Status QVHeadlessRun::waitForIntro(const QVAppDelegate& delegate, double timeoutSeconds) {
    auto root = delegate.rootViewController();
    // The intro is looked up once, not waited for: it must already be the root's active controller
    // when this is called.
    auto intro = root ? std::dynamic_pointer_cast<QVIntroViewController>(root->activeViewController()) : nullptr;
    if (!intro)
        return qv_errorWithCode(QVErrorCodeNotFound,
                                std::string("The intro is not shown: it shows once, at the first start of a store"));
    auto& server = pf::RenderServer::shared();
    const bool settled = pf::RunLoop::main()->runUntil(
        [&] { return intro->isViewLoaded() && server.isSettled(); }, timeoutSeconds);
    if (!settled)
        return qv_errorWithCode(QVErrorCodeUnknownFailure,
                                "The intro did not settle within " + std::to_string(timeoutSeconds) + " s");
    server.renderFrame();
    return {};
}

pf::Status QVHeadlessRun::openShare(const QVAppDelegate& delegate, double timeoutSeconds) {
    auto main = mainScreen(delegate);
    if (!main) return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    if (!main->session()) return qv_errorWithCode(QVErrorCodeNotFound, std::string("No photo is open to share"));
    // Pressed only when no export screen exists, so a second call just waits for the one already
    // there.
    if (!main->exportViewController()) main->mainTopBarView(*main->topBarView(), QVMainTopBarButtonShare);
    auto& server = pf::RenderServer::shared();
    const bool settled = pf::RunLoop::main()->runUntil(
        [&] {
            auto screen = main->exportViewController();
            // The screen exists before its strip has come in, so its presence alone does not end
            // the wait.
            if (!screen || !screen->sharingVisible()) return false;
            return server.isSettled();
        },
        timeoutSeconds);
    if (!settled)
        return qv_errorWithCode(QVErrorCodeUnknownFailure,
                                "The share screen did not come up within " + std::to_string(timeoutSeconds) + " s");
    server.renderFrame();
    return {};
}

namespace {

// Writes 8-bit RGBA rows as a PNG with libpng; false (and a partial file) on a failure.
bool writeRGBAPNG(const cv::Mat& rgba, std::FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this setjmp, which then returns nonzero and enters
    // the branch. The calls below need no checks of their own for that reason. Keep objects with
    // destructors out of the code after this line, as a jump would skip them. The file is left
    // open for the caller to close.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(rgba.cols), png_uint_32(rgba.rows), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is fetched by its own pointer, so padding between the matrix rows does no harm. A
    // row holds four bytes per pixel: 100 columns make 400 bytes.
    for (int y = 0; y < rgba.rows; ++y) png_write_row(png, rgba.ptr<png_byte>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

pf::Status QVHeadlessRun::writeScreenshot(pf::Window& window, const std::filesystem::path& path) {
    auto image = window.renderImage();
    if (!image) return image.error();
    // A reference into the image, which the local result keeps alive until the end of the method.
    const cv::Mat& rgba = (*image)->mat();
    // The writer reads four bytes for each pixel, so a matrix of another type would make it read
    // past the rows. This is tested before the file is opened, so a bad frame leaves an existing
    // file alone.
    if (rgba.type() != CV_8UC4 || rgba.empty())
        return qv_errorWithCode(QVErrorCodeSavingFailed, "Cannot write " + path.string() + ": no RGBA frame");
    // Opening for writing empties a file that is already there, so an earlier screenshot at this
    // path is lost even if the encoding fails.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return qv_errorWithCode(QVErrorCodeSavingFailed, "Cannot write " + path.string() + ": " + std::strerror(errno));
    const bool encoded = writeRGBAPNG(rgba, file);
    // The error number is taken before fclose, which may overwrite it.
    const int writeError = std::ferror(file) ? errno : 0;
    // Closing flushes what is still buffered, so a full disk may show up only here; its result
    // counts as much as the encoding's.
    const bool closed = std::fclose(file) == 0;
    const int closeError = closed ? 0 : errno;
    if (!encoded || !closed) {
        // A write error wins over a close error, being the earlier of the two. If both are 0 the
        // encoder itself gave up, and the message says so in place of a system error text.
        const int cause = writeError ? writeError : closeError;
        // Removed after closing, so that no cut-off PNG stays behind to be taken for a screenshot.
        std::remove(path.c_str());
        return qv_errorWithCode(QVErrorCodeSavingFailed,
                                "Cannot write " + path.string() + ": " +
                                    (cause ? std::strerror(cause) : "the picture could not be encoded"));
    }
    return {};
}
