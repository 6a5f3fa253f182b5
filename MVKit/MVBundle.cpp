#include "MVKit/MVBundle.h"

std::optional<pf::Bundle> MVEngineBundle() {
    const auto path = pf::Bundle::main().pathForResource("MVEngine", "bundle");
    if (!path) return std::nullopt;
    return pf::Bundle::atPath(*path);
}

std::optional<std::filesystem::path> mv_pathForResource(const pf::Bundle& bundle, std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0) return bundle.pathForResource(fileName);
    return bundle.pathForResource(fileName.substr(0, dot), fileName.substr(dot + 1));
}

std::optional<std::filesystem::path> mv_pathForResourceNearClass(std::string_view fileName) {
    return mv_pathForResource(pf::Bundle::main(), fileName);
}
