/*
 * Checks how camera and photo library authorization lead to an alert, what each alert says, and
 * how capture devices are looked up by position. The permission tests follow the screen's own
 * path: a pair of states gives an optional alert, a library still undecided is asked first, and
 * the alert becomes a model with localized text and buttons. The library lives in a temporary
 * folder with a scripted answer, so no real prompt is involved. The device lookups run mostly on
 * hand-built lists.
 */
#include "app/camera/QVCameraPermissions.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/camera/QVCaptureDevices.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/TestSupport.h"

namespace {

// Turns the optional alert into text, so that "no alert" can stand in the same tables as the alert
// keys and a failure prints readable names.
std::string keyOf(std::optional<QVCameraAlert> alert) {
    return alert ? qv_cameraAlertKey(*alert) : "none";
}

std::shared_ptr<QVLocalizationTable> localizable() {
    return std::make_shared<QVLocalizationTable>(pf::Bundle::main(), "Localizable");
}

}  // namespace

TEST(QVCameraPermissionsTest, EveryCameraAndLibraryStateGivesItsAlert) {
    // Rows: camera not determined, restricted, denied, authorized; columns: library restricted,
    // denied, authorized.
    const char* expected[4][3] = {
        {"camera and photos permissions", "camera and photos permissions", "camera permissions"},
        {"camera and photos restricted", "camera and photos permissions", "camera restricted"},
        {"camera and photos permissions", "camera and photos permissions", "camera permissions"},
        {"photos restricted", "photos permissions", "none"},
    };
    // The library state starts at 1, hence the column photos - 1; state 0 needs a question first
    // and belongs to the next test. The joint "restricted" alert needs both sides restricted:
    // camera 1 with photos 1 gives it, while camera 1 with photos 2 gives "camera and photos
    // permissions". An undetermined camera is treated like a denied one, so rows 0 and 2 are
    // equal.
    for (int camera = 0; camera < 4; ++camera)
        for (int photos = 1; photos <= 3; ++photos)
            EXPECT_EQ(keyOf(qv_cameraAlertForStates(camera, photos)), expected[camera][photos - 1])
                << "camera " << camera << ", photos " << photos;
}

TEST(QVCameraPermissionsTest, ALibraryNotAskedYetIsAskedAndTheAnswerDecides) {
    qvtest::TemporaryDirectory root;
    auto library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path());
    auto adapter = std::make_shared<QVPhotosFetchingAdapter>(library);
    struct Case {
        int camera;
        pf::PhotoAuthorizationStatus answer;
        bool authorized;
        const char* alert;
    };
    // The last case has a denied camera and a library that says yes: the library is still asked,
    // and the camera alone then decides the alert.
    const Case cases[] = {
        {3, pf::PhotoAuthorizationStatus::Authorized, true, "none"},
        {3, pf::PhotoAuthorizationStatus::Denied, false, "photos permissions"},
        {3, pf::PhotoAuthorizationStatus::Restricted, false, "photos restricted"},
        {2, pf::PhotoAuthorizationStatus::Authorized, false, "camera permissions"},
    };
    for (const Case& c : cases) {
        // Reset for each case, because the answer to the previous one leaves the library decided
        // and it would not be asked again.
        library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::NotDetermined);
        library->setScriptedAuthorizationAnswer(c.answer);
        // Empty until the callback runs, which keeps "not answered yet" apart from an answer of
        // false. The callback writes to these locals by reference, so the wait below must finish
        // before they go out of scope.
        std::optional<bool> authorized;
        std::optional<QVCameraAlert> alert;
        qv_verifyCameraAuthorization(c.camera, adapter, [&](bool ok, std::optional<QVCameraAlert> a) {
            authorized = ok;
            alert = a;
        });
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return authorized.has_value(); }, 20));
        EXPECT_EQ(*authorized, c.authorized);
        EXPECT_EQ(keyOf(alert), c.alert);
        EXPECT_EQ(library->authorizationStatus(), c.answer) << "the library was asked";
    }
    // A decided library answers at once, without asking.
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    // No run loop turns between the call and the check, so the callback must run inside the call.
    // It has to report success and carry no alert.
    bool answered = false;
    qv_verifyCameraAuthorization(3, adapter, [&](bool ok, std::optional<QVCameraAlert> a) {
        answered = ok && !a;
    });
    EXPECT_TRUE(answered);
}

TEST(QVCameraPermissionsTest, AlertModelsCarryTheirTextsAndButtons) {
    auto table = localizable();
    struct Case {
        QVCameraAlert alert;
        const char* message;
        bool action;
    };
    const Case cases[] = {
        {QVCameraAlert::CameraPermissions,
         "Quarvel does not have access to your camera. To enable access, go to iOS settings", true},
        {QVCameraAlert::PhotosPermissions,
         "Quarvel does not have access to your photos. To enable access, go to iOS settings", true},
        {QVCameraAlert::CameraAndPhotosPermissions,
         "Quarvel does not have access to your photos and camera. To enable access, go to iOS settings", true},
        {QVCameraAlert::CameraRestricted,
         "Quarvel is restricted from using your camera. Turn on and adjust restrictions in your device's settings: "
         "General > Restrictions.",
         false},
        {QVCameraAlert::PhotosRestricted,
         "Quarvel is restricted from using your photos. Turn on and adjust restrictions in your device's settings: "
         "General > Restrictions.",
         false},
        {QVCameraAlert::CameraAndPhotosRestricted,
         "Quarvel is restricted from using your photos and camera. Turn on and adjust restrictions in your device's "
         "settings: General > Restrictions.",
         false},
    };
    for (const Case& c : cases) {
        // The English message is itself the key. Looking it up first shows that the table really
        // has the entry, so the model's text below is not just an unmatched key passed through.
        ASSERT_TRUE(table->localizedString(c.message)) << "in the Localizable table: " << c.message;
        auto model = qv_cameraAlertModel(c.alert, QVCategory(QVCategoryMain), table);
        EXPECT_EQ(model->message(), c.message);
        EXPECT_EQ(model->key(), qv_cameraAlertKey(c.alert));
        EXPECT_EQ(qv_cameraAlertHasSettingsAction(c.alert), c.action);
        // Alerts the user can resolve in the settings app offer "Let's do it" as button 1; the
        // restricted ones offer a plain "OK" under the same index.
        if (c.action)
            EXPECT_EQ(model->buttonsText(), (QVAlertModel::ButtonsText{{0, ""}, {1, "Let's do it"}}));
        else
            EXPECT_EQ(model->buttonsText(), (QVAlertModel::ButtonsText{{1, "OK"}}));
    }
    // The generic error has its own checks because it takes an optional detail, which is added on
    // a new line: "X" ends the message with "\nX".
    auto plain = qv_cameraAlertModel(QVCameraAlert::GenericError, QVCategory(QVCategoryMain), table);
    EXPECT_EQ(plain->message(), "Oops, something went wrong.");
    EXPECT_EQ(plain->key(), "generic error");
    auto detailed = qv_cameraAlertModel(QVCameraAlert::GenericError, QVCategory(QVCategoryMain), table, "X");
    EXPECT_EQ(detailed->message(), "Oops, something went wrong.\nX");
}

TEST(QVCaptureDevicesTest, LookupsByPosition) {
    using P = pf::CaptureDevicePosition;
    auto back = std::make_shared<pf::CaptureDevice>("b", "Back", P::Back, true, 4);
    auto front = std::make_shared<pf::CaptureDevice>("f", "Front", P::Front, false, 1);
    auto webcam = std::make_shared<pf::CaptureDevice>("w", "Webcam", P::Unspecified, false, 1);
    const QVCaptureDeviceList backOnly{back};
    EXPECT_EQ(qv_devicePreferringPosition(P::Front, backOnly), back) << "no front camera: the first";
    // Requiring a position gives null where preferring one falls back to the first device in the
    // list.
    EXPECT_FALSE(qv_deviceRequiringPosition(P::Front, backOnly));
    EXPECT_FALSE(qv_hasMultipleDevicePositions(backOnly));
    // The front camera comes first, so getting the back one shows a real match by position and not
    // the fallback.
    const QVCaptureDeviceList both{front, back};
    EXPECT_EQ(qv_devicePreferringPosition(P::Back, both), back);
    EXPECT_EQ(qv_devicePreferringPosition(P::Unspecified, both), front) << "nobody unspecified: the first";
    EXPECT_TRUE(qv_hasMultipleDevicePositions(both));
    EXPECT_EQ(qv_devicePreferringPosition(P::Unspecified, {webcam}), webcam);
    // An empty list has no first device to fall back on, so the result is null.
    EXPECT_FALSE(qv_devicePreferringPosition(P::Back, {}));
    EXPECT_FALSE(qv_hasMultipleDevicePositions({}));
    EXPECT_EQ(qv_flippedDevicePosition(P::Unspecified), P::Back);
    EXPECT_EQ(qv_flippedDevicePosition(P::Back), P::Front);
    EXPECT_EQ(qv_flippedDevicePosition(P::Front), P::Back);
    // The number 7 names no position in the enum; flipping it must give Unspecified and not one of
    // the cameras.
    EXPECT_EQ(qv_flippedDevicePosition(static_cast<P>(7)), P::Unspecified);
    EXPECT_TRUE(qv_hasMultipleDevicePositions()) << "the synthetic camera has both";
}
