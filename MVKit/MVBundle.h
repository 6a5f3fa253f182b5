#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/Bundle.h"

// The engine's own resources (the tone-curve images): the main bundle's resource "MVEngine" of type
// "bundle"; nothing when the main bundle has none.
std::optional<pf::Bundle> MVEngineBundle();

// The path of a resource given by its file name with its extension ("curve.png"), split at the
// last extension; nothing when the bundle has no such resource.
std::optional<std::filesystem::path> mv_pathForResource(const pf::Bundle& bundle, std::string_view fileName);
// The same in the bundle that holds the code; every class of this system lives in the main bundle.
std::optional<std::filesystem::path> mv_pathForResourceNearClass(std::string_view fileName);
