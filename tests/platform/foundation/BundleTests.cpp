/*
 * Checks lookups in a resource folder laid out afresh for each test, and the ways the main folder
 * is chosen. The fixture points the program-wide main path at its own folder, so the tests reach
 * it through Bundle::main() as a program would. The second test then removes that setting to let
 * the environment variable through, and finally searches upward from a folder without using
 * either.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Bundle.h"
#include "tests/platform/foundation/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using pf::Bundle;

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() / "resources";
        fs::create_directories(root / "curves");
        fs::create_directories(root / "MVEngine.bundle" / "curves");
        std::ofstream(root / "QVCropFeatureModel.plist") << "<plist/>";
        std::ofstream(root / "curves" / "IdentityCurve.png") << "png";
        std::ofstream(root / "MVEngine.bundle" / "curves" / "Warm.png") << "png";
        std::ofstream(root / "README") << "no extension";
        // This file really exists next to the bundle, so the lookups that try to leave the bundle
        // come back empty because they are refused, not because nothing is there.
        std::ofstream(dir.path() / "secret.txt") << "outside the bundle";
        Bundle::setMainPathOverride(root);
    }
    // The override outlives the fixture object, so without this a later test in the same process
    // would still start from this test's folder.
    void TearDown() override { Bundle::setMainPathOverride(std::nullopt); }
    qvtest::TemporaryDirectory dir;
    fs::path root;
};

TEST_F(BundleTest, FindsResourcesByNameTypeAndSubdirectory) {
    Bundle main = Bundle::main();
    EXPECT_EQ(main.path(), root);
    struct Case {
        std::string name, type, subdirectory;
        std::optional<fs::path> expected;
    };
    // A type works with or without its dot, and may be empty when the name already carries the
    // extension or has none. A folder such as MVEngine.bundle counts as a resource too.
    const Case cases[] = {
        {"QVCropFeatureModel", "plist", "", root / "QVCropFeatureModel.plist"},
        {"QVCropFeatureModel", ".plist", "", root / "QVCropFeatureModel.plist"},
        {"QVCropFeatureModel.plist", "", "", root / "QVCropFeatureModel.plist"},
        {"IdentityCurve", "png", "curves", root / "curves" / "IdentityCurve.png"},
        {"README", "", "", root / "README"},
        {"MVEngine", "bundle", "", root / "MVEngine.bundle"},
        // Missing resources are an empty answer, not an error.
        {"QVCropFeatureModel", "json", "", std::nullopt},
        {"IdentityCurve", "png", "", std::nullopt},
        {"IdentityCurve", "png", "missing", std::nullopt},
        {"", "plist", "", std::nullopt},
        // Nothing outside the bundle is reachable through a lookup.
        {"../secret", "txt", "", std::nullopt},
        {"secret", "txt", "..", std::nullopt},
        {(dir.path() / "secret").string(), "txt", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(main.pathForResource(c.name, c.type, c.subdirectory), c.expected)
            << c.name << " / " << c.type << " / " << c.subdirectory;
    }

    auto engine = Bundle::atPath(*main.pathForResource("MVEngine", "bundle"));
    ASSERT_TRUE(engine.has_value());
    EXPECT_EQ(engine->pathForResource("Warm", "png", "curves"), root / "MVEngine.bundle" / "curves" / "Warm.png");
    // Only an existing folder makes a bundle: a plain file and a missing path both give nothing.
    EXPECT_FALSE(Bundle::atPath(root / "QVCropFeatureModel.plist").has_value());
    EXPECT_FALSE(Bundle::atPath(root / "missing").has_value());
}

TEST_F(BundleTest, MainBundleComesFromTheSettingTheEnvironmentOrTheExecutable) {
    qvtest::ScopedEnvironment env;
    env.set(Bundle::ResourcesEnvironmentVariable, (dir.path() / "elsewhere").string());
    EXPECT_EQ(Bundle::main().path(), root);  // the program's setting wins
    Bundle::setMainPathOverride(std::nullopt);
    // The variable's path is taken as it stands; this folder was never created.
    EXPECT_EQ(Bundle::main().path(), dir.path() / "elsewhere");

    // Searching up from an executable's folder finds the nearest resources folder.
    fs::create_directories(dir.path() / "build" / "release" / "app");
    // The climb passes app, release and build, which hold no resources folder yet, and stops at
    // the fixture's own. Once build has one, it is met first.
    EXPECT_EQ(Bundle::findResourcesFolder(dir.path() / "build" / "release" / "app"), root);
    fs::create_directories(dir.path() / "build" / "resources");
    EXPECT_EQ(Bundle::findResourcesFolder(dir.path() / "build" / "release" / "app"),
              dir.path() / "build" / "resources");
}

}  // namespace
