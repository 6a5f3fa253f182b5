/*
 * Checks paths made of a base directory and a relative part, and the lookup of resources in
 * bundles. Path objects are compared with the directory functions they should agree with, so no
 * machine-specific location is written into the tests. The bundle test builds its files in a
 * temporary directory and points the main bundle there for its duration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MVKit/MVBundle.h"
#include "MVKit/MVFileManager.h"
#include "MVKit/MVPath.h"
#include "platform/foundation/Bundle.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(MVPath, JoinsItsBaseAndRelativePath) {
    EXPECT_EQ(MVPath::pathWithPath("/abs/file.png")->path(), "/abs/file.png");
    EXPECT_EQ(MVPath::pathWithPath("relative")->path(), "relative");
    auto documents = MVPath::pathWithBaseDirectory(MVPathBaseDirectoryDocuments, "a");
    EXPECT_EQ(documents->path(), mv_documentsDirectory() + "/a");
    EXPECT_EQ(MVPath::pathWithBaseDirectory(MVPathBaseDirectoryCaches, "c")->path(), mv_cachesDirectory() + "/c");
    EXPECT_EQ(MVPath::pathWithBaseDirectory(MVPathBaseDirectoryApplicationSupport, "s")->path(),
              mv_applicationSupportDirectory() + "/s");
    EXPECT_EQ(MVPath::pathWithBaseDirectory(MVPathBaseDirectoryMainBundle, "r")->path(),
              pf::Bundle::main().path().string() + "/r");
    // The temporary base is only required to be an existing directory, as its location depends on
    // the machine.
    EXPECT_TRUE(
        fs::is_directory(*MVPath::pathWithBaseDirectory(MVPathBaseDirectoryTemporary, "")->baseDirectoryPath()));
    // A value outside the enumeration has no base directory, and path() then falls back to the
    // relative part alone.
    EXPECT_FALSE(MVPath::pathWithBaseDirectory(static_cast<MVPathBaseDirectory>(9), "x")->baseDirectoryPath());
    EXPECT_EQ(MVPath::pathWithBaseDirectory(static_cast<MVPathBaseDirectory>(9), "x")->path(), "x");

    EXPECT_EQ(MVPath::pathWithPath("/a b/c")->url(), "file:///a%20b/c");
    // Exactly one slash joins the two parts, even when both bring their own; an empty base adds
    // none, so "x" stays relative.
    EXPECT_EQ(MVStringByAppendingPathComponent("/base/", "/x"), "/base/x");
    EXPECT_EQ(MVStringByAppendingPathComponent("", "x"), "x");
}

TEST(MVPath, ExtendedPathsAndEquality) {
    auto a = MVPath::pathWithBaseDirectory(MVPathBaseDirectoryDocuments, "a");
    // Extending returns a new path that keeps the base directory and changes only the relative
    // part.
    auto png = a->filePathByAppendingPathExtension("png");
    EXPECT_EQ(png->relativePath(), "a.png");
    EXPECT_EQ(png->baseDirectory(), MVPathBaseDirectoryDocuments);
    auto direct = MVPath::pathWithBaseDirectory(MVPathBaseDirectoryDocuments, "a.png");
    EXPECT_TRUE(png->isEqual(*direct));
    // Equal paths must hash alike, however they were built, or hashed containers would lose them.
    EXPECT_EQ(png->hash(), direct->hash());
    // The same relative part under another base is a different path.
    EXPECT_FALSE(png->isEqual(*MVPath::pathWithBaseDirectory(MVPathBaseDirectoryCaches, "a.png")));
    EXPECT_EQ(a->filePathByAppendingPathComponent("b")->relativePath(), "a/b");
    EXPECT_NE(png->description().find(", path: " + mv_documentsDirectory() + "/a.png>"), std::string::npos)
        << png->description();
}

TEST(MVBundle, FindsResourcesByFileName) {
    qvtest::TemporaryDirectory dir;
    fs::create_directories(dir.path() / "MVEngine.bundle");
    std::ofstream(dir.path() / "MVEngine.bundle" / "curve.png") << "png";
    std::ofstream(dir.path() / "archive.tar.gz") << "gz";
    // This override is global state, so it is cleared at the end of the test; otherwise later
    // lookups would go to a deleted directory.
    pf::Bundle::setMainPathOverride(dir.path());
    const auto engine = MVEngineBundle();
    ASSERT_TRUE(engine.has_value());
    EXPECT_EQ(engine->path(), dir.path() / "MVEngine.bundle");
    EXPECT_EQ(mv_pathForResource(*engine, "curve.png"), dir.path() / "MVEngine.bundle" / "curve.png");
    // Name and extension must both match: curve.png exists, curve.jpg does not.
    EXPECT_FALSE(mv_pathForResource(*engine, "curve.jpg"));
    EXPECT_EQ(mv_pathForResourceNearClass("archive.tar.gz"), dir.path() / "archive.tar.gz");  // split at the last dot
    // The lookup has to notice that the directory is gone, so an earlier hit must not be
    // remembered.
    fs::remove_all(dir.path() / "MVEngine.bundle");
    EXPECT_FALSE(MVEngineBundle());
    pf::Bundle::setMainPathOverride(std::nullopt);
}

}  // namespace
