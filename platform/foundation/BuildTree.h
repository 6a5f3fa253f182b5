#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pf {

// Where a program of this project was built: the build writes QuarvelBuildTree.txt at the root of
// its build tree (one "key path" per line), and a program finds it in its own folder or one above.
// The paths live there rather than in the objects, so that the same sources compile to the same
// objects in every checkout and a compiler cache filled by one serves another.
class BuildTree {
public:
    static constexpr const char* FileName = "QuarvelBuildTree.txt";

    // The description of the build tree the running program lies in, if it has one.
    static const std::optional<BuildTree>& ofThisProgram();
    // The description found from `folder` upwards, if any.
    static std::optional<BuildTree> findFrom(const std::filesystem::path& folder);
    // Read from the text of a description; none when it names no source tree.
    static std::optional<BuildTree> parse(std::string_view text);

    // The source tree the build was configured from.
    const std::filesystem::path& sourceDir() const { return sourceDir_; }
    // The application program of the build; empty when the build has none.
    const std::filesystem::path& quarvelExecutable() const { return quarvelExecutable_; }

private:
    std::filesystem::path sourceDir_;
    std::filesystem::path quarvelExecutable_;
};

}  // namespace pf
