/*
 * Checks how a build description, a text of key and path lines, turns into a source folder and an
 * optional program path. The first test hands texts straight to the parser; the second writes
 * description files into nested folders and searches upward from the deepest one. Its last step
 * relies on this test program's own build tree holding a description.
 */
#include "platform/foundation/BuildTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(BuildTreeTest, ReadsAbsolutePathsByKeyAndRefusesADescriptionWithoutASourceTree) {
    const struct {
        const char* name;
        const char* text;
        const char* source;  // nullptr: no description
        const char* quarvel;
    } cases[] = {
        {"both", "source /src/q\nquarvel /build/app/quarvel\n", "/src/q", "/build/app/quarvel"},
        {"no program", "source /src/q\n", "/src/q", ""},
        {"spaces in a path", "source /home/a b/q\n", "/home/a b/q", ""},
        {"unknown keys and blank lines", "\nflavour release\nsource /src/q\n\n", "/src/q", ""},
        {"relative source", "source src/q\nquarvel /build/app/quarvel\n", nullptr, nullptr},
        {"relative program", "source /src/q\nquarvel app/quarvel\n", "/src/q", ""},
        {"empty", "", nullptr, nullptr},
        {"no separator", "source\n", nullptr, nullptr},
    };
    // The path is all that follows the key's space, so "source /home/a b/q" keeps its inner space.
    // A relative source loses the whole description, while a relative program only leaves the
    // executable's path empty.
    for (const auto& c : cases) {
        const auto tree = pf::BuildTree::parse(c.text);
        ASSERT_EQ(tree.has_value(), c.source != nullptr) << c.name;
        // A refused text has no paths to compare, and its null source must not reach fs::path.
        if (!tree) continue;
        EXPECT_EQ(tree->sourceDir(), fs::path(c.source)) << c.name;
        EXPECT_EQ(tree->quarvelExecutable(), fs::path(c.quarvel)) << c.name;
    }
}

TEST(BuildTreeTest, IsFoundInTheFolderOfTheProgramOrAbove) {
    qvtest::TemporaryDirectory root("quarvel-build-tree");
    const fs::path deep = root.path() / "build" / "tests" / "deeper";
    fs::create_directories(deep);
    EXPECT_FALSE(pf::BuildTree::findFrom(deep)) << "no description anywhere above";
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // search reads it.
    std::ofstream(root.path() / "build" / pf::BuildTree::FileName) << "source /src/q\n";
    const auto found = pf::BuildTree::findFrom(deep);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sourceDir(), fs::path("/src/q"));
    // The nearest one wins.
    std::ofstream(deep / pf::BuildTree::FileName) << "source /src/nearer\n";
    EXPECT_EQ(pf::BuildTree::findFrom(deep)->sourceDir(), fs::path("/src/nearer"));

    // This test program was built in a build tree that names the checkout it came from.
    const auto& mine = pf::BuildTree::ofThisProgram();
    ASSERT_TRUE(mine);
    EXPECT_TRUE(fs::is_directory(mine->sourceDir() / "tests" / "fixtures")) << mine->sourceDir();
}

}  // namespace
