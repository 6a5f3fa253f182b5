#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/SVGReader.h"

// The engine's own resources (the tone-curve images): the main bundle's resource "MVEngine" of type
// "bundle"; nothing when the main bundle has none.
std::optional<pf::Bundle> MVEngineBundle();

// The path of a resource given by its file name with its extension ("curve.png"), split at the
// last extension; nothing when the bundle has no such resource.
std::optional<std::filesystem::path> mv_pathForResource(const pf::Bundle& bundle, std::string_view fileName);
// The same in the bundle that holds the code; every class of this system lives in the main bundle.
std::optional<std::filesystem::path> mv_pathForResourceNearClass(std::string_view fileName);

// Shipped files that cannot be used. Every reader of a file of the bundle (a picture, a drawing, a
// clip, a model, a table) refuses it in the same words, naming the file and what is wrong in it:
// "“CropOverlayHandle.png” is damaged: <the cause>" for a file that is there but cannot be read as
// what it should be (cut short, emptied, of another kind), "“CropOverlayHandle.png” is missing"
// for one that is not there. The screen that needs it does without it or says it cannot open; no
// shipped file is a reason to stop the program.
//
// The refusal as an error (code MVErrorCodeFileReadFailed or MVErrorCodeFileNotFound, the path
// under MVFilePathErrorKey) whose description is the sentence above. A cause that begins a
// sentence ("The data is not an image") is joined in lower case.
pf::Error mv_damagedResourceError(const std::filesystem::path& file, std::string_view cause);
// `fileName` is the name looked for ("CropOverlayHandle.png"); `alternatives` the other names that
// would have served ("CropOverlayHandle.jpg"), said as ", and there is no “…” in its place".
pf::Error mv_missingResourceError(std::string_view fileName, const std::vector<std::string>& alternatives = {});
// The cause of a reader's error in words, for joining to a refusal: its own description without
// the error's domain and code.
std::string mv_resourceRefusalCause(const pf::Error& error);
// Logs a refusal as an error, each file's refusal once and then with its count as it is asked for
// again (MVRepeatedLog::process()): a damaged picture that every cell asks for is said once.
void mv_logRefusedResource(const pf::Error& refusal);

// A drawing (SVG) of `bundle` by its name without the extension ("DecalHeart" reads
// "DecalHeart.svg"): the document, or the refusal of the file, missing or damaged (the reader's
// reason, or a document that draws nothing: no size and no shape).
pf::Result<pf::SVGDocument> mv_readDrawingResource(const pf::Bundle& bundle, std::string_view name);
