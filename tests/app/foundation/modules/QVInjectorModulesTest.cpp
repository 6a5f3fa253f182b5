#include "app/foundation/modules/QVInjectorModules.h"

#include <gtest/gtest.h>

#include <thread>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "app/export/QVExportSettings.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "app/foundation/deeplinks/QVPushNotificationHandler.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVJSONProcessor.h"
#include "app/foundation/modules/QVAnalyticsModule.h"
#include "app/foundation/modules/QVDeepLinkingModule.h"
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"
#include "app/foundation/modules/QVDefaultModule.h"
#include "app/foundation/modules/QVFeatureModule.h"
#include "app/foundation/modules/QVCameraModule.h"
#include "app/foundation/modules/QVImportModule.h"
#include "app/foundation/modules/QVPushNotificationModule.h"
#include "app/foundation/modules/QVSettingsModule.h"
#include "app/help/QVHelpModule.h"
#include "app/foundation/settings/QVAnimatedSessionSettings.h"
#include "app/foundation/settings/QVCameraSettings.h"
#include "app/foundation/settings/QVPresetsSettings.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/icons/QVFeatureIconsLoader.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "app/icons/QVMainMenuIconsLoader.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/tutorials/QVTutorialsModule.h"
#include "app/tutorials/screens/QVTutorialDeepLinkHandler.h"
#include "app/storage/projects/QVPrefixedIndexNamingStrategy.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/tutorials/QVToolTipsSettings.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Screen.h"
#include "platform/media/AudioSession.h"
#include "platform/photos/PhotoImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "platform/media/CaptureSession.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Application.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVInjectorModulesTest_ {

// The default injector's modules over a temporary application root (the store lives in its
// Documents folder), with a GL context current as at launch.
class QVInjectorModulesTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        pf::AppFolders::setRootOverride(root.path());
        injector = std::make_shared<pf::Injector>(qv_defaultInjectorModules());
    }
    void TearDown() override {
        injector.reset();
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }

    static std::shared_ptr<QVFeature> feature(const char* name) {
        QVFeatureRegisterClasses();
        auto loaded = QVFeature::loadFeatureNamed(name);
        EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().debugDescription());
        return loaded.ok() ? *loaded : nullptr;
    }

    qvtest::TemporaryDirectory root;
    std::shared_ptr<pf::Injector> injector;
};

TEST_F(QVInjectorModulesTest, ModulesComeInTheirFixedOrder) {
    const auto modules = qv_defaultInjectorModules();
    const std::vector<std::string> expected{
        typeid(QVDefaultModule).name(),     typeid(QVImportModule).name(),          typeid(QVCameraModule).name(),
        typeid(QVStorageModule).name(),     typeid(QVAnalyticsModule).name(),
        typeid(QVSettingsModule).name(),    typeid(QVSessionsModule).name(),        typeid(QVTutorialsModule).name(),
        typeid(QVJSONModule).name(),
        typeid(QVDeepLinkingModule).name(), typeid(QVHelpModule).name(),       typeid(QVPushNotificationModule).name()};
    std::vector<std::string> actual;
    for (const auto& module : modules) {
        const pf::InjectorModule& made = *module;
        actual.push_back(typeid(made).name());
    }
    EXPECT_EQ(actual, expected);
    // Each call makes new modules, so two injectors never share a module's bindings.
    EXPECT_NE(qv_defaultInjectorModules().front(), modules.front());
}

// The platform's shared objects are the very ones the platform hands out; the GL context is the
// calling thread's at each request; the GPU queue is made once, on its first request, in the
// sharegroup of the context current then.
TEST_F(QVInjectorModulesTest, DefaultModuleBindsThePlatformAndTheGPU) {
    EXPECT_EQ(injector->get<pf::Screen>(), pf::Screen::mainScreen());
    EXPECT_EQ(injector->get<pf::Device>(), pf::Device::currentDevice());
    EXPECT_EQ(injector->get<pf::FileManager>(), pf::FileManager::defaultManager());
    EXPECT_EQ(injector->get<pf::UserDefaults>(), pf::UserDefaults::standard());
    EXPECT_EQ(injector->get<pf::AudioSession>(), pf::AudioSession::sharedInstance());
    EXPECT_EQ(injector->get<pf::PhotoLibrary>(), pf::PhotoLibrary::sharedPhotoLibrary());
    EXPECT_EQ(injector->get<pf::Application>().get(), &pf::Application::shared());

    EXPECT_EQ(injector->get<MVGLContext>(), context);
    std::shared_ptr<MVGLContext> onOtherThread = context;
    std::thread([&] { onOtherThread = injector->get<MVGLContext>(); }).join();
    EXPECT_EQ(onOtherThread, nullptr);

    auto queue = injector->get<MVGPUQueue>();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(injector->get<MVGPUQueue>(), queue);
    EXPECT_EQ(queue->context()->sharegroup(), context->sharegroup());
    EXPECT_NE(queue->context(), context);

    // Feature screens whose model asks for object interaction find the subsystem's factory.
    EXPECT_NE(std::dynamic_pointer_cast<QVObjectInteractionDefaultFactory>(injector->get<QVObjectInteractionFactory>()),
              nullptr);
    // Screens with brush items or a mask find the brushes subsystem's controls and panel.
    EXPECT_NE(std::dynamic_pointer_cast<QVBrushControlFactoryImpl>(injector->get<QVBrushControlFactory>()), nullptr);
}

// The library is bound by two modules, to one object; the adapter is a singleton.
TEST_F(QVInjectorModulesTest, ImportModuleBindsTheLibraryServices) {
    EXPECT_EQ(injector->get<pf::PhotoLibrary>(), pf::PhotoLibrary::sharedPhotoLibrary());
    EXPECT_EQ(injector->get<pf::PhotoImageManager>(), pf::PhotoImageManager::defaultManager());
    auto adapter = injector->get<QVPhotosFetchingAdapter>();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(injector->get<QVPhotosFetchingAdapter>(), adapter);
    auto writer = injector->get<pf::PhotoLibraryWriter>();
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(injector->get<pf::PhotoLibraryWriter>(), writer);
    EXPECT_EQ(writer->library(), pf::PhotoLibrary::sharedPhotoLibrary());
}

// The camera gets a new still output at every request: one session's output is never another's.
TEST_F(QVInjectorModulesTest, CameraModuleMakesAStillOutputPerRequest) {
    auto first = injector->get<pf::CaptureStillImageOutput>();
    auto second = injector->get<pf::CaptureStillImageOutput>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
}

// One store, one settings tree over it under "Quarvel.Settings", its nodes read from the tree at
// each request, and one projects manager.
TEST_F(QVInjectorModulesTest, StorageSettingsAndSessionsShareOneStore) {
    auto storage = injector->get<QVStorageManager>();
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(injector->get<QVStorageManager>(), storage);
    EXPECT_TRUE(std::filesystem::exists(pf::AppFolders::documentsDirectory() / "Quarvel.db"));

    auto settings = injector->get<QVSettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(injector->get<QVSettings>(), settings);
    EXPECT_EQ(injector->get<QVCameraSettings>(), settings->cameraSettings());
    EXPECT_EQ(injector->get<QVCameraSettings>(), injector->get<QVCameraSettings>());
    EXPECT_EQ(injector->get<QVAnimatedSessionSettings>(), settings->animatedSessionSettings());
    EXPECT_EQ(injector->get<QVExportSettings>(), settings->exportSettings());
    EXPECT_EQ(injector->get<QVPresetsSettings>(), settings->presetsSettings());
    EXPECT_EQ(injector->get<QVSessionsSettings>(), settings->sessionsSettings());
    EXPECT_EQ(injector->get<QVToolTipsSettings>(), settings->toolTipsSettings());
    // The tree is written to the injector's store.
    ASSERT_TRUE(settings->writeToPersistentStorage().ok());
    EXPECT_FALSE(storage->objectForKeyedSubscript("Quarvel.Settings").isNil());

    auto projects = injector->get<QVProjectsManager>();
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(injector->get<QVProjectsManager>(), projects);
}

// Providers make a new object per request; the deep-link router is one, for the application's
// host, and push handlers route through it.
TEST_F(QVInjectorModulesTest, JSONDeepLinksAndPushNotifications) {
    auto json = injector->get<QVJSONProcessor>();
    ASSERT_NE(json, nullptr);
    EXPECT_NE(injector->get<QVJSONProcessor>(), json);
    EXPECT_EQ(json->modules().size(), 1u);

    auto handler = injector->get<QVDeepLinkHandler>();
    EXPECT_EQ(injector->get<QVDeepLinkHandler>(), handler);
    auto router = std::dynamic_pointer_cast<QVDeepLinkHandlerRouter>(handler);
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->hostName(), "edit.quarvel.com");
    const auto handlers = router->registeredHandlers();
    ASSERT_EQ(handlers.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVTutorialDeepLinkHandler>(handlers.begin()->second));
    EXPECT_EQ(handlers.begin()->first, "/tutorials");

    auto push = injector->get<QVPushNotificationHandler>();
    ASSERT_NE(push, nullptr);
    EXPECT_NE(injector->get<QVPushNotificationHandler>(), push);

    // No screen is up: nothing names presets, and the loaders, which have no plain initialiser,
    // are not made.
    EXPECT_EQ(injector->get<QVPresetNamingStrategy>(), nullptr);
    EXPECT_EQ(injector->get<QVFeatureIconsLoader>(), nullptr);
    EXPECT_EQ(injector->get<QVMainMenuIconsLoader>(), nullptr);
}

// The screens' modules: the main screen's model (category Main) binds the main-menu loader, a
// feature's the toolbar loader in its category's colour, both a naming strategy from the model's
// key. The main module is taken out before a feature's goes in and comes back after it left, so
// at any time the injector holds the bindings of the one screen that is up.
TEST_F(QVInjectorModulesTest, FeatureModulesFollowTheScreenThatIsUp) {
    auto mainModel = feature("QVMainFeature");
    auto adjustModel = feature("QVAdjustFeatureModel");
    ASSERT_TRUE(mainModel && adjustModel);
    const std::vector<std::shared_ptr<pf::InjectorModule>> mainModules{std::make_shared<QVFeatureModule>(mainModel)};
    const std::vector<std::shared_ptr<pf::InjectorModule>> featureModules{
        std::make_shared<QVFeatureModule>(adjustModel)};

    qv_addModules(*injector, mainModules);
    auto mainLoader = injector->get<QVMainMenuIconsLoader>();
    EXPECT_NE(mainLoader, nullptr);
    EXPECT_EQ(injector->get<QVFeatureIconsLoader>(), nullptr);
    auto mainNaming = std::dynamic_pointer_cast<QVPrefixedIndexNamingStrategy>(injector->get<QVPresetNamingStrategy>());
    ASSERT_NE(mainNaming, nullptr);
    EXPECT_EQ(mainNaming->prefix(), QVPrefixedIndexNamingStrategy::featureShortName(mainModel->key()));

    qv_removeModules(*injector, mainModules);
    qv_addModules(*injector, featureModules);
    EXPECT_EQ(injector->get<QVMainMenuIconsLoader>(), nullptr);
    auto featureLoader = injector->get<QVFeatureIconsLoader>();
    ASSERT_NE(featureLoader, nullptr);
    EXPECT_EQ(featureLoader->highlightedColor(),
              qv_toolbarHighlightedIconColorForCategory(adjustModel->featureCategory()));
    auto featureNaming =
        std::dynamic_pointer_cast<QVPrefixedIndexNamingStrategy>(injector->get<QVPresetNamingStrategy>());
    ASSERT_NE(featureNaming, nullptr);
    EXPECT_EQ(featureNaming->prefix(), QVPrefixedIndexNamingStrategy::featureShortName(adjustModel->key()));

    qv_removeModules(*injector, featureModules);
    EXPECT_EQ(injector->get<QVFeatureIconsLoader>(), nullptr);
    EXPECT_EQ(injector->get<QVPresetNamingStrategy>(), nullptr);
    // Added again, the main module configures anew: new objects.
    qv_addModules(*injector, mainModules);
    EXPECT_NE(injector->get<QVMainMenuIconsLoader>(), nullptr);
    EXPECT_NE(injector->get<QVMainMenuIconsLoader>(), mainLoader);
}

// Removal deletes keys: a module that replaced another's binding takes the key away with it, and
// removing a module that is not in the injector, or twice, changes nothing.
TEST_F(QVInjectorModulesTest, RemovingAModuleDeletesItsKeys) {
    auto first = std::make_shared<QVFeatureModule>(feature("QVMainFeature"));
    auto second = std::make_shared<QVFeatureModule>(feature("QVAdjustFeatureModel"));
    qv_addModule(*injector, first);
    auto firstNaming = injector->get<QVPresetNamingStrategy>();
    qv_addModule(*injector, second);
    auto secondNaming = injector->get<QVPresetNamingStrategy>();
    ASSERT_NE(firstNaming, nullptr);
    ASSERT_NE(secondNaming, nullptr);
    EXPECT_NE(secondNaming, firstNaming);
    qv_removeModule(*injector, second);
    EXPECT_EQ(injector->get<QVPresetNamingStrategy>(), nullptr);
    // The first module's other key is still there.
    EXPECT_NE(injector->get<QVMainMenuIconsLoader>(), nullptr);

    auto loader = injector->get<QVMainMenuIconsLoader>();
    qv_removeModule(*injector, second);
    qv_removeModule(*injector, std::make_shared<QVFeatureModule>(feature("QVAdjustFeatureModel")));
    EXPECT_EQ(injector->get<QVMainMenuIconsLoader>(), loader);
    // The default modules' bindings are untouched by the screens' modules coming and going.
    EXPECT_NE(injector->get<QVSettings>(), nullptr);
}

}  // namespace QVInjectorModulesTest_
}  // namespace
