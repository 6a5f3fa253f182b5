#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/feature/collections/QVCategory.h"

class QVAlertModel;
class QVLocalizationTable;
class QVPhotosFetchingAdapter;

// The camera can work only with both the camera and the photo library allowed: the camera to take
// the picture, the library to keep it and show the newest photo. These are the alerts that explain
// a missing permission or a failure; each of them ends the camera once answered.
enum class QVCameraAlert {
    CameraPermissions,
    PhotosPermissions,
    CameraAndPhotosPermissions,
    CameraRestricted,
    PhotosRestricted,
    CameraAndPhotosRestricted,
    GenericError,
};

// Permission states, the same numbers for the camera and the library: 0 not determined,
// 1 restricted, 2 denied, 3 authorized.
using QVPermissionState = int;

// The alert for a camera and a library state, none when both are authorized. The restricted
// alerts are for when every missing permission is restricted; a mix of restricted and denied asks
// for both with the settings action. A library that is not determined is asked first (see
// qv_verifyCameraAuthorization); here it counts as not allowed.
std::optional<QVCameraAlert> qv_cameraAlertForStates(QVPermissionState camera, QVPermissionState photos);

// Decides on the camera state: when the photo library has not been asked yet it asks it (the
// camera asks for its own access the same way) and decides on the answer. The completion gets
// whether the camera can be used and the alert to show, if any; it runs on the main queue when the
// library was asked, else at once.
void qv_verifyCameraAuthorization(QVPermissionState camera, const std::shared_ptr<QVPhotosFetchingAdapter>& photos,
                                  std::function<void(bool authorized, std::optional<QVCameraAlert> alert)> completion);

// The alert's key, as its events name it ("camera permissions", …).
const char* qv_cameraAlertKey(QVCameraAlert alert);
// Whether the alert offers to open the application's settings page.
bool qv_cameraAlertHasSettingsAction(QVCameraAlert alert);
// The model of the alert, its texts looked up in the table (the English text when missing; an
// empty title when a button's text is missing). The generic error adds the description on its own
// line when one is given.
std::shared_ptr<QVAlertModel> qv_cameraAlertModel(QVCameraAlert alert, QVCategory category,
                                                  const std::shared_ptr<QVLocalizationTable>& table,
                                                  const std::optional<std::string>& description = std::nullopt);
// The application's page of the system settings, which "Let's do it" opens.
inline constexpr const char* QVApplicationOpenSettingsURLString = "app-settings:";
// Opens the application's settings page through the platform's URL opener; where nothing opens
// it (a desktop), the attempt is logged and nothing else happens. Whether it opened.
bool qv_openApplicationSettings();
