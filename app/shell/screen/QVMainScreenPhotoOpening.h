#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/feature/collections/QVCategory.h"
#include "platform/foundation/Error.h"
#include "platform/ui/controllers/AlertController.h"

namespace pf {
class Image;
class Object;
}  // namespace pf
class MVView;
class QVActiveProject;
class QVAssetFront;
class QVImageRequestOperation;
class QVKeyProjects;
class QVMainProgressOverlay;
class QVMainScreenAlerts;
class QVMainTopBarView;
class QVProject;
class QVSavedProjects;
class QVSession;
class QVUnsavedProjects;

// Opening photos on the main screen: the remembered session or a demo photo at launch, each photo
// picked in the strip, what a finished or failed load does to the screen (dimmed with its
// progress while a photo loads, the failure said in words), and the action sheet that deletes or
// unlinks the session of a photo in the strip.
//
// A launch opens the remembered project, else a demo photo; a load that fails with nothing on the
// canvas brings back what a launch opens. A demo photo that fails is not tried again in the run,
// nor the remembered project, so a broken or missing set of demo photos ends in the empty screen.
//
// Owned by the main screen; main thread only. Every load it starts ends when it is replaced or
// when the owner cancels it, so no late callback touches a replaced one.
class QVMainScreenPhotoOpening : public std::enable_shared_from_this<QVMainScreenPhotoOpening> {
public:
    static constexpr const char* kDemoPhotoPrefix = "DemoPhoto";

    // What it asks of the main screen: the open session (set when a photo has opened, cleared when
    // another starts loading), the canvas, the progress overlay and the top bar it dims and
    // disables, showing the open session and the strip's selection of it, the message shown when
    // no photo could be opened, and the colours of its alerts.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void openingSetSession(std::shared_ptr<QVSession> session) = 0;
        virtual std::shared_ptr<QVSession> openingSession() const = 0;
        virtual std::shared_ptr<MVView> openingCanvas() const = 0;
        virtual std::shared_ptr<QVMainProgressOverlay> openingProgressOverlay() const = 0;
        virtual std::shared_ptr<QVMainTopBarView> openingTopBar() const = 0;
        virtual void openingShowSession() = 0;
        virtual void openingSelectCurrentPhoto(bool scroll) = 0;
        virtual void openingShowNoPhotoMessage(bool shown) = 0;
        virtual std::optional<QVCategory> openingFeatureCategory() const = 0;
    };
    struct Projects {
        std::shared_ptr<QVActiveProject> activeProject;
        std::shared_ptr<QVKeyProjects> keyProjects;
        std::shared_ptr<QVUnsavedProjects> unsavedProjects;
        std::shared_ptr<QVSavedProjects> savedProjects;
    };

    QVMainScreenPhotoOpening(Host& host, std::shared_ptr<QVMainScreenAlerts> alerts, Projects projects);
    QVMainScreenPhotoOpening(const QVMainScreenPhotoOpening&) = delete;
    QVMainScreenPhotoOpening& operator=(const QVMainScreenPhotoOpening&) = delete;
    // Ends the running load and its preview.
    void cancel();

    const std::shared_ptr<pf::Object>& activeAsset() const { return activeAsset_; }
    const std::shared_ptr<pf::Object>& lastFailedAsset() const { return lastFailedAsset_; }
    const std::optional<pf::Error>& lastLoadError() const { return lastLoadError_; }
    const std::shared_ptr<QVImageRequestOperation>& activeImageRequestOperation() const {
        return activeImageRequestOperation_;
    }
    bool disableMainScreenInteraction() const { return disableMainScreenInteraction_; }
    void setDisableMainScreenInteraction(bool disable);

    void loadInitialPhoto();
    void loadRandomDemoPhoto();
    // The demo photo file names at the top level of the main bundle, in listing order.
    static std::vector<std::string> demoPhotos();
    // A QVAsset, a QVProject or a QVAssetFront (its representative asset is loaded).
    void loadAsset(const std::shared_ptr<pf::Object>& asset, bool showAlertOnFailure);
    // Into an empty canvas, a reduced decode of the photo at the canvas's pixel size comes first
    // (a JPEG's scaled DCT decode costs a small part of the full one) and shows until the session
    // replaces it with the full-size photo; the load that ends or is replaced cancels it. The
    // full-size load starts once the reduced photo is on the canvas (or its decode failed).
    // False when no reduced decode was started (not a file's photo, or no canvas size).
    bool startScreenSizedPreview(const std::shared_ptr<pf::Object>& asset);
    // Starts the full-size load that waited for the reduced decode, if one waits.
    void startFullSizeLoadAfterPreview();
    void showScreenSizedPreview(const std::shared_ptr<pf::Object>& asset, const std::shared_ptr<pf::Image>& image);
    void cancelScreenSizedPreview();
    void showLoadFailedError();
    // What the load failure alert says: which photo failed and why, in the user's terms ("“a.jpg”
    // is not a photo Quarvel can read."), never a passing trouble when the file itself is at fault.
    std::string loadFailureMessage() const;

    // The session action sheet of a photo in the strip whose session has edits: delete it, unlink
    // it from its photo (a session of a photo of the library), or cancel.
    void showSessionActionSheetIfNeeded(const std::shared_ptr<QVAssetFront>& assetFront);
    pf::AlertControllerStyle preferredStyle() const;
    void deleteProject(const std::shared_ptr<QVProject>& project);
    void unlinkProject(const std::shared_ptr<QVProject>& project);

private:
    void loadDemoPhotoNamed(const std::string& name);
    void finishLoad(const std::shared_ptr<std::weak_ptr<QVImageRequestOperation>>& operation);
    void loadSucceeded(const std::shared_ptr<pf::Object>& asset, const std::shared_ptr<QVSession>& session);
    void loadFailed(const std::shared_ptr<pf::Object>& asset, const pf::Error& error, bool showAlertOnFailure);
    void setTopBarButtonsEnabled(bool enabled);

    Host& host_;
    std::shared_ptr<QVMainScreenAlerts> alerts_;
    Projects projects_;
    std::shared_ptr<pf::Object> activeAsset_;
    std::shared_ptr<QVImageRequestOperation> activeImageRequestOperation_;
    // The screen-sized decode of the photo being loaded into an empty canvas, shown until the
    // full-size photo's session opens.
    std::shared_ptr<QVImageRequestOperation> previewImageRequestOperation_;
    // The full-size load while its screen-sized decode goes first: it starts once that decode is
    // shown or has failed, so that the two do not share the processor until the photo shows.
    std::shared_ptr<QVImageRequestOperation> fullSizeLoadAfterPreview_;
    bool disableMainScreenInteraction_ = false;
    // The demo photo being loaded, and those that failed in this run.
    std::optional<std::string> loadingDemoPhoto_;
    std::set<std::string> failedDemoPhotos_;
    // The remembered project is being loaded; it failed in this run (and is not tried again).
    bool loadingRememberedProject_ = false;
    bool rememberedProjectFailed_ = false;
    // The asset of the most recent load that failed (cancelled loads aside) and why.
    std::shared_ptr<pf::Object> lastFailedAsset_;
    std::optional<pf::Error> lastLoadError_;
};
