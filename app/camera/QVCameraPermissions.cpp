#include "app/camera/QVCameraPermissions.h"

#include "app/controls/alerts/QVAlertModel.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URLOpener.h"
#include "platform/photos/PhotoLibrary.h"

namespace {

constexpr QVPermissionState kPermissionRestricted = 1;
constexpr QVPermissionState kPermissionAuthorized = 3;

const char* cameraAlertMessage(QVCameraAlert alert) {
    switch (alert) {
        case QVCameraAlert::CameraPermissions:
            return "Quarvel does not have access to your camera. To enable access, go to iOS settings";
        case QVCameraAlert::PhotosPermissions:
            return "Quarvel does not have access to your photos. To enable access, go to iOS settings";
        case QVCameraAlert::CameraAndPhotosPermissions:
            return "Quarvel does not have access to your photos and camera. To enable access, go to iOS settings";
        case QVCameraAlert::CameraRestricted:
            return "Quarvel is restricted from using your camera. Turn on and adjust restrictions in your device's "
                   "settings: General > Restrictions.";
        case QVCameraAlert::PhotosRestricted:
            return "Quarvel is restricted from using your photos. Turn on and adjust restrictions in your device's "
                   "settings: General > Restrictions.";
        case QVCameraAlert::CameraAndPhotosRestricted:
            return "Quarvel is restricted from using your photos and camera. Turn on and adjust restrictions in your "
                   "device's settings: General > Restrictions.";
        case QVCameraAlert::GenericError:
            return "Oops, something went wrong.";
    }
    return "";
}

}  // namespace

std::optional<QVCameraAlert> qv_cameraAlertForStates(QVPermissionState camera, QVPermissionState photos) {
    if (camera == kPermissionAuthorized && photos == kPermissionAuthorized) return std::nullopt;
    if (camera == kPermissionAuthorized)
        return photos == kPermissionRestricted ? QVCameraAlert::PhotosRestricted : QVCameraAlert::PhotosPermissions;
    if (photos == kPermissionAuthorized)
        return camera == kPermissionRestricted ? QVCameraAlert::CameraRestricted : QVCameraAlert::CameraPermissions;
    if (camera == kPermissionRestricted && photos == kPermissionRestricted)
        return QVCameraAlert::CameraAndPhotosRestricted;
    return QVCameraAlert::CameraAndPhotosPermissions;
}

void qv_verifyCameraAuthorization(QVPermissionState camera, const std::shared_ptr<QVPhotosFetchingAdapter>& photos,
                                  std::function<void(bool authorized, std::optional<QVCameraAlert> alert)> completion) {
    const auto decide = [camera, completion](QVPermissionState library) {
        const std::optional<QVCameraAlert> alert = qv_cameraAlertForStates(camera, library);
        if (completion) completion(!alert, alert);
    };
    const QVPermissionState library = photos ? QVPermissionState(photos->authorizationStatus()) : 0;
    if (library != 0 || !photos || !photos->photoLibrary()) {
        decide(library);
        return;
    }
    // Not asked yet: the camera may have been opened before the drawer asked, so ask now.
    photos->photoLibrary()->requestAuthorization(
        [decide](pf::PhotoAuthorizationStatus status) { decide(QVPermissionState(status)); });
}

const char* qv_cameraAlertKey(QVCameraAlert alert) {
    switch (alert) {
        case QVCameraAlert::CameraPermissions: return "camera permissions";
        case QVCameraAlert::PhotosPermissions: return "photos permissions";
        case QVCameraAlert::CameraAndPhotosPermissions: return "camera and photos permissions";
        case QVCameraAlert::CameraRestricted: return "camera restricted";
        case QVCameraAlert::PhotosRestricted: return "photos restricted";
        case QVCameraAlert::CameraAndPhotosRestricted: return "camera and photos restricted";
        case QVCameraAlert::GenericError: return "generic error";
    }
    return "";
}

bool qv_cameraAlertHasSettingsAction(QVCameraAlert alert) {
    return alert == QVCameraAlert::CameraPermissions || alert == QVCameraAlert::PhotosPermissions ||
           alert == QVCameraAlert::CameraAndPhotosPermissions;
}

std::shared_ptr<QVAlertModel> qv_cameraAlertModel(QVCameraAlert alert, QVCategory category,
                                                  const std::shared_ptr<QVLocalizationTable>& table,
                                                  const std::optional<std::string>& description) {
    const auto text = [&](const char* key) { return table ? table->localizedString(key).value_or(key) : std::string(key); };
    const auto title = [&](const char* key) { return table ? table->localizedString(key).value_or("") : std::string(key); };
    auto model = QVAlertModel::make();
    model->setKey(qv_cameraAlertKey(alert));
    std::string message = text(cameraAlertMessage(alert));
    if (alert == QVCameraAlert::GenericError && description) message += "\n" + *description;
    model->setMessage(std::move(message));
    if (qv_cameraAlertHasSettingsAction(alert))
        model->setButtonsText({{QVAlertButtonDismiss, ""}, {QVAlertButtonTop, title("Let's do it")}});
    else
        model->setButtonsText({{QVAlertButtonTop, title("OK")}});
    model->setCategory(category);
    return model;
}

bool qv_openApplicationSettings() {
    if (pf::URLOpener::shared().openURL(QVApplicationOpenSettingsURLString)) return true;
    MVLogInfo("Opening %s: this platform has no system settings page for the application",
              QVApplicationOpenSettingsURLString);
    return false;
}
