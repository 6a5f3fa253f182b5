#include "app/shell/launch/QVHeadlessRun.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/widgets/Label.h"

std::shared_ptr<QVMainViewController> QVHeadlessRun::mainScreen(const QVAppDelegate& delegate) {
    auto root = delegate.rootViewController();
    return root ? root->mainViewController() : nullptr;
}

pf::Result<std::shared_ptr<pf::Object>> QVHeadlessRun::openPhoto(const QVAppDelegate& delegate,
                                                                 const std::filesystem::path& path) {
    auto main = mainScreen(delegate);
    if (!main) return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return qv_errorWithCode(QVErrorCodeNotFound, "No photo file at " + path.string());
    auto asset =
        QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(std::filesystem::absolute(path, error).string()));
    // A photo asked for by name that cannot be opened is said so, like a photo picked in the strip;
    // what was shown stays.
    main->loadAsset(asset, true);
    return std::shared_ptr<pf::Object>(asset);
}

pf::Status QVHeadlessRun::waitUntilSettled(const QVAppDelegate& delegate, double timeoutSeconds,
                                           const std::shared_ptr<pf::Object>& expectedAsset) {
    auto main = mainScreen(delegate);
    if (!main) return qv_errorWithCode(QVErrorCodeNotFound, std::string("The application has not been launched"));
    auto& server = pf::RenderServer::shared();
    bool failed = false, empty = false;
    const bool settled = pf::RunLoop::main()->runUntil(
        [&] {
            if (expectedAsset && (main->activeAsset() != expectedAsset || main->lastFailedAsset() == expectedAsset))
                return failed = true;
            if (main->noPhotoMessageLabel() && !main->noPhotoMessageLabel()->isHidden()) return empty = true;
            if (!main->session() || main->activeImageRequestOperation()) return false;
            auto progress = main->progressOverlay() ? main->progressOverlay()->progressAnimationBehavior() : nullptr;
            if (progress && (progress->dimming() || progress->isProgressAnimationVisible())) return false;
            return !server.hasAnimations() && !server.isFrameScheduled();
        },
        timeoutSeconds);
    if (failed) {
        std::string message = "The photo could not be opened (not an image, or a damaged one)";
        if (main->lastLoadError()) message += ": " + qv_errorCauseDescription(*main->lastLoadError());
        return qv_errorWithCode(QVErrorCodeLoadingFailed, message);
    }
    if (empty) return qv_errorWithCode(QVErrorCodeLoadingFailed, std::string("No photo could be opened"));
    if (!settled)
        return qv_errorWithCode(QVErrorCodeUnknownFailure,
                                "The main screen did not settle within " + std::to_string(timeoutSeconds) + " s");
    server.renderFrame();
    return {};
}

pf::Status QVHeadlessRun::writeScreenshot(pf::Window& window, const std::filesystem::path& path) {
    auto image = window.renderImage();
    if (!image) return image.error();
    cv::Mat bgra;
    cv::cvtColor((*image)->mat(), bgra, cv::COLOR_RGBA2BGRA);
    bool written = false;
    try {
        written = cv::imwrite(path.string(), bgra);
    } catch (const cv::Exception& e) {
        return qv_errorWithCode(QVErrorCodeSavingFailed, "Cannot write " + path.string() + ": " + e.what());
    }
    if (!written) return qv_errorWithCode(QVErrorCodeSavingFailed, "Cannot write " + path.string());
    return {};
}
