#include "platform/foundation/BuildTree.h"

#include <fstream>
#include <sstream>
#include <string>

namespace pf {

const std::optional<BuildTree>& BuildTree::ofThisProgram() {
    // The program does not move while it runs.
    static const std::optional<BuildTree> found = [] {
        std::error_code error;
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::nullopt : findFrom(executable.parent_path());
    }();
    return found;
}

std::optional<BuildTree> BuildTree::findFrom(const std::filesystem::path& folder) {
    std::error_code error;
    const auto start = std::filesystem::absolute(folder, error).lexically_normal();
    if (error) return std::nullopt;
    for (auto dir = start; !dir.empty(); dir = dir.parent_path()) {
        const auto candidate = dir / FileName;
        std::error_code missing;  // a folder without the file is no error: the search goes on
        if (std::filesystem::is_regular_file(candidate, missing)) {
            std::ifstream in(candidate, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            return parse(text.str());
        }
        if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
}

std::optional<BuildTree> BuildTree::parse(std::string_view text) {
    BuildTree tree;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(0, space);
        const std::filesystem::path value = line.substr(space + 1);
        // Only absolute paths: a damaged or hand-made file names nothing relative to where the program runs.
        if (!value.is_absolute()) continue;
        if (key == "source")
            tree.sourceDir_ = value;
        else if (key == "quarvel")
            tree.quarvelExecutable_ = value;
    }
    if (tree.sourceDir_.empty()) return std::nullopt;
    return tree;
}

}  // namespace pf
