/*
 * Checks facts derived from a device description, the choice of user-interface language, and the
 * default bindings of the injector. Device cases build a made-up profile, so their results do not
 * depend on the machine running the tests. The language case works on a temporary folder and on
 * two pieces of process-wide state, the LANGUAGE variable and the main bundle path, which it
 * resets at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "MVKit/MVAssert.h"
#include "MVKit/MVDefaultModule.h"
#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVLocaleLanguage.h"
#include "MVKit/MVRandom.h"
#include "MVKit/MVScreenPhysical.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/runtime/Injector.h"
#include "tests/support/TestSupport.h"

namespace {

// Profile fields not passed here keep their defaults. The idiom is not derived from the machine
// name, so a test that needs a pad idiom must pass it too.
std::shared_ptr<pf::Device> deviceWith(std::string machine, std::string model = "iPhone",
                                       pf::UserInterfaceIdiom idiom = pf::UserInterfaceIdiom::Phone) {
    pf::DeviceProfile profile;
    profile.machine = std::move(machine);
    profile.model = std::move(model);
    profile.idiom = idiom;
    return pf::Device::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

TEST(MVDeviceHardware, TablesHoldEveryPlatformName) {
    const MVDeviceTables& tables = MVLoadDeviceTables();
    EXPECT_EQ(tables.platform.size(), 61u);
    EXPECT_EQ(tables.family.size(), 4u);
    EXPECT_EQ(tables.name.size(), 41u);
    EXPECT_EQ(tables.name.at(UIDeviceKindUnknownDevice), "UIDeviceKindUnknownDevice");
    EXPECT_EQ(tables.name.at(static_cast<UIDeviceKind>(4)), "UIDeviceKindIPhone4S");
    EXPECT_EQ(tables.platform.at("i386"), UIDeviceKindSimulatorIPhone);
    // No key is a prefix of another, so the order in which keys are tried cannot matter.
    for (const auto& [a, kindA] : tables.platform)
        for (const auto& [b, kindB] : tables.platform)
            EXPECT_TRUE(a == b || !b.starts_with(a)) << a << " is a prefix of " << b;
}

TEST(MVDeviceHardware, KindsOfPlatformNames) {
    struct Case {
        const char* machine;
        unsigned kind;
        double ppi;
    };
    // Each row is a machine name, the number of its kind and its pixels per inch. Names that
    // differ only after the comma can differ in both: iPhone7,2 gives 8 and 326, iPhone7,1 gives 9
    // and 401. The empty name and Watch1,1 share kind 40.
    const Case cases[] = {
        {"iPhone7,2", 8, 326},   {"iPhone8,4", 12, 326},  {"iPod7,1", 20, 326},  {"iPad13,1", 21, 132},
        {"iPad7,3", 38, 264},    {"AppleTV5,3", 39, 326}, {"Watch1,1", 40, 326}, {"iPhone2,1", 2, 163},
        {"iPhone10,3", 36, 326}, {"iPhone7,1", 9, 401},   {"iPod3,1", 17, 163},  {"iPod9,1", 37, 326},
        {"iPad4,4", 29, 326},    {"iPad2,5", 28, 132},    {"iPad6,8", 27, 264},  {"AppleTV2,1", 32, 326},
        {"iPhone1,1", 0, 163},   {"iPhone1,2", 1, 163},   {"", 40, 326},
    };
    for (const auto& c : cases) {
        auto device = deviceWith(c.machine);
        EXPECT_EQ(mv_platformName(*device), c.machine);
        EXPECT_EQ(mv_deviceKind(*device), c.kind) << c.machine;
        EXPECT_EQ(mv_pixelsPerInch(*device), c.ppi) << c.machine;
        EXPECT_EQ(mv_deviceKindString(*device), MVLoadDeviceTables().name.at(static_cast<UIDeviceKind>(c.kind)));
    }
}

TEST(MVDeviceHardware, ScreenDensityOfEveryKind) {
    // The pixels-per-inch column of the device table, kinds 0 to 40.
    const double ppi[41] = {163, 163, 163, 326, 326, 326, 326, 326, 326, 401, 326, 401, 326, 326,
                            401, 163, 163, 163, 326, 326, 326, 132, 132, 264, 264, 264, 264, 264,
                            132, 326, 326, 326, 326, 326, 326, 264, 326, 326, 264, 326, 326};
    // The density is found in two steps, from kind to screen type and from screen type to density,
    // so several kinds can share a type, as 39 and 40 share type 1.
    for (unsigned kind = 0; kind < 41; ++kind)
        EXPECT_EQ(MVPixelsPerInchOfScreenType(MVScreenTypeOfDeviceKind(kind)), ppi[kind]) << kind;
    EXPECT_EQ(MVScreenTypeOfDeviceKind(39), 1u);
    EXPECT_EQ(MVScreenTypeOfDeviceKind(40), 1u);
    EXPECT_EQ(MVPixelsPerInchOfScreenType(8), 326);
    EXPECT_EQ(mv_screenType(*deviceWith("Watch1,1")), 1u);
}

TEST(MVDeviceHardware, SimulatorsFollowTheirModel) {
    // The machine name here is a processor architecture, which does not describe the simulated
    // device; the model and idiom in the profile do that.
    auto pad = deviceWith("x86_64", "iPad Simulator", pf::UserInterfaceIdiom::Pad);
    EXPECT_EQ(mv_deviceKind(*pad), UIDeviceKindSimulatorIPad);
    EXPECT_EQ(mv_pixelsPerInch(*pad), 264);
    auto phone = deviceWith("i386", "iPhone Simulator");
    EXPECT_EQ(mv_deviceKind(*phone), UIDeviceKindSimulatorIPhone);
    EXPECT_EQ(mv_pixelsPerInch(*phone), 326);
}

TEST(MVDeviceHardware, IdiomBlocks) {
    auto pad = deviceWith("iPad6,3", "iPad", pf::UserInterfaceIdiom::Pad);
    auto phone = deviceWith("iPhone9,1");
    // The blocks append to one string, so the final comparison checks both which blocks ran and in
    // what order.
    std::string ran;
    mv_iPhoneIPad(
        *pad, [&] { ran += "phone "; }, [&] { ran += "pad "; });
    mv_iPhoneIPad(
        *phone, [&] { ran += "phone "; }, [&] { ran += "pad "; });
    mv_iPad(*pad, [&] { ran += "iPad "; });
    mv_iPad(*phone, [&] { ran += "never "; });
    mv_iPhone(*phone, [&] { ran += "iPhone"; });
    EXPECT_EQ(ran, "pad phone iPad iPhone");
    EXPECT_TRUE(mv_isPadIdiom(*pad));
    EXPECT_FALSE(mv_isPhoneIdiom(*pad));

    // Expects a failure whose reason contains the given condition, which shows which parameter was
    // refused.
    auto expectCondition = [](const std::function<void()>& f, const char* condition) {
        try {
            f();
            ADD_FAILURE() << condition;
        } catch (const MVInvalidArgumentException& e) {
            EXPECT_NE(e.reason().find(condition), std::string::npos) << e.reason();
        }
    };
    // A null block is refused even where the idiom means it would not run.
    expectCondition([&] { mv_iPad(*phone, nullptr); }, "block");
    expectCondition([&] { mv_iPhone(*pad, nullptr); }, "block");
    expectCondition([&] { mv_iPhoneIPad(*phone, nullptr, nullptr); }, "iPhoneBlock");
    expectCondition(
        [&] {
            mv_iPhoneIPad(
                *phone, [] {}, nullptr);
        },
        "iPadBlock");
}

TEST(MVDeviceHardware, PhysicalFacts) {
    pf::DeviceProfile profile;
    // At a native scale of 2, 326 pixels per inch make 326 / 2 = 163 points per inch.
    profile.nativeScale = 2;
    // 3 GiB, which does not fit a signed 32-bit integer.
    profile.physicalMemory = 3ull << 30;
    auto shared = std::make_shared<const pf::DeviceProfile>(profile);
    EXPECT_EQ(mv_pointsPerInchForPixelsPerInch(*pf::Screen::withProfile(shared), 326), 163);
    EXPECT_EQ(mv_physicalMemory(*pf::Device::withProfile(shared)), 3ull << 30);
    // The phone default is a known phone, not the machine the tests run on.
    EXPECT_EQ(mv_deviceKind(*pf::Device::withProfile(std::make_shared<const pf::DeviceProfile>())),
              UIDeviceKindIPhone7);
}

TEST(MVLocaleLanguage, PreferredLocalizations) {
    struct Case {
        std::vector<std::string> localizations, preferences, expected;
    };
    // Preferences are tried in order and the first that matches ends the search: de-AT falls back
    // to de, and en is not added. A region may match another region of its language, as pt-BR
    // finds pt-PT. With no match the result is en where present, and de when the choice is fr and
    // de. Letter case and the underscore do not matter, as DE_de finds de.
    const Case cases[] = {
        {{"de", "en", "pt-PT"}, {"de-AT", "en"}, {"de"}},
        {{"de", "en", "pt", "pt-PT"}, {"pt-PT"}, {"pt-PT", "pt"}},
        {{"de", "en", "pt-PT"}, {"pt"}, {"pt-PT"}},
        {{"de", "en", "pt-PT"}, {"pt-BR"}, {"pt-PT"}},
        {{"de", "en"}, {"ja", "de"}, {"de"}},
        {{"de", "en"}, {"ja"}, {"en"}},
        {{"fr", "de"}, {"ja"}, {"de"}},
        {{"de", "en"}, {"DE_de"}, {"de"}},
        {{}, {"en"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(MVPreferredLocalizations(c.localizations, c.preferences), c.expected);
}

TEST(MVLocaleLanguage, LanguagesOfTheUserAndTheBundle) {
    qvtest::TemporaryDirectory dir;
    // Base.lproj and the folder without the lproj suffix must not show up as languages.
    for (const char* folder : {"Base.lproj", "en.lproj", "fr.lproj", "images"})
        std::filesystem::create_directory(dir.path() / folder);
    EXPECT_EQ(MVLocalizationsOfBundleAtPath(dir.path()), (std::vector<std::string>{"en", "fr"}));

    // The text is copied before setenv, which may invalidate the pointer; afterwards previous is
    // only tested for null.
    const char* previous = std::getenv("LANGUAGE");
    const std::string saved = previous ? previous : "";
    ::setenv("LANGUAGE", "fr_CA:de", 1);
    pf::Bundle::setMainPathOverride(dir.path());
    // This is the first entry of the colon-separated list, with the underscore turned into a
    // hyphen.
    EXPECT_EQ(mv_preferredLanguage(), "fr-CA");
    EXPECT_EQ(mv_currentAppLanguage(), "fr");
    // The list is kept, and follows the folder's localizations as they come and go at once.
    std::filesystem::remove(dir.path() / "fr.lproj");
    EXPECT_EQ(MVLocalizationsOfBundleAtPath(dir.path()), (std::vector<std::string>{"en"}));
    std::filesystem::create_directory(dir.path() / "de.lproj");
    EXPECT_EQ(MVLocalizationsOfBundleAtPath(dir.path()), (std::vector<std::string>{"de", "en"}));
    // With fr gone, the second preference, de, is matched by the folder just created.
    EXPECT_EQ(mv_currentAppLanguage(), "de");
    std::filesystem::remove(dir.path() / "de.lproj");
    std::filesystem::remove(dir.path() / "en.lproj");
    EXPECT_FALSE(mv_currentAppLanguage().has_value());
    // The override and the variable outlive the test unless reset. An ASSERT failing above this
    // point would return early and leave them set.
    pf::Bundle::setMainPathOverride(std::nullopt);
    if (previous)
        ::setenv("LANGUAGE", saved.c_str(), 1);
    else
        ::unsetenv("LANGUAGE");
}

TEST(MVDefaultModule, BindsThePlatformObjectsAndFreshGenerators) {
    pf::Injector injector({std::make_shared<MVDefaultModule>()});
    EXPECT_EQ(injector.get<pf::FileManager>(), pf::FileManager::defaultManager());
    EXPECT_EQ(injector.get<pf::Screen>(), pf::Screen::mainScreen());
    EXPECT_EQ(injector.get<pf::Device>(), pf::Device::currentDevice());
    // Unlike the three platform objects above, a generator is made anew for each request.
    auto a = injector.get<MVRandom>();
    auto b = injector.get<MVRandom>();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // Seeded by the system each time: three equal 32-bit seeds in a row would be a broken source.
    auto c = injector.get<MVRandom>();
    // Two equal seeds may occur by chance, about once in 2^32 pairs, so the check fails only when
    // all three agree.
    EXPECT_FALSE(a->seed() == b->seed() && b->seed() == c->seed());
}

}  // namespace
