#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace pf {

// A folder of read-only resources looked up by name and type. The main bundle is the
// `resources/` folder of the installation: the folder named by the setting (set by the program,
// else the environment variable QUARVEL_RESOURCES), else the first `resources` folder found in
// the executable's folder or one of its parents (so a binary in a build tree finds the sources'
// resources).
class Bundle {
public:
    static Bundle main();
    // A bundle for an existing folder (such as a ".bundle" folder inside the main bundle);
    // std::nullopt when there is no folder at the path.
    static std::optional<Bundle> atPath(const std::filesystem::path& path);

    // std::nullopt goes back to QUARVEL_RESOURCES or the search from the executable.
    static void setMainPathOverride(std::optional<std::filesystem::path> path);
    static constexpr const char* ResourcesEnvironmentVariable = "QUARVEL_RESOURCES";

    // The first "resources" folder in `folder` or one of its parents; "<folder>/resources" when
    // there is none. The main bundle searches from the executable's folder.
    static std::filesystem::path findResourcesFolder(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return path_; }

    // The path of the file or folder "<subdirectory>/<name>.<type>" in the bundle, or std::nullopt
    // when there is none. An empty type means the name is the whole file name; a leading dot on
    // the type is ignored. Names that are absolute or climb out of the bundle ("..") find nothing.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type = {},
                                                         std::string_view subdirectory = {}) const;

    bool operator==(const Bundle& other) const { return path_ == other.path_; }

private:
    explicit Bundle(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace pf
