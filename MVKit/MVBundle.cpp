/*
 * Finds files in a bundle and words the refusal when one is missing or damaged. The path helpers
 * return an empty optional when nothing is found, while mv_readDrawingResource returns either a
 * document or an error built here. A refusal's sentence is put together from the quoted file name
 * and a cause, which mv_resourceRefusalCause draws out of the reader's error and joinedCause trims
 * to fit mid-sentence.
 */
#include "MVKit/MVBundle.h"

#include <cctype>

#include "MVKit/MVError.h"
#include "MVKit/MVRepeatedLog.h"

std::optional<pf::Bundle> MVEngineBundle() {
    const auto path = pf::Bundle::main().pathForResource("MVEngine", "bundle");
    if (!path) return std::nullopt;
    return pf::Bundle::atPath(*path);
}

std::optional<std::filesystem::path> mv_pathForResource(const pf::Bundle& bundle, std::string_view fileName) {
    // Only the last dot splits, so "a.b.png" is looked up as name "a.b" with type "png".
    const std::size_t dot = fileName.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0) return bundle.pathForResource(fileName);
    return bundle.pathForResource(fileName.substr(0, dot), fileName.substr(dot + 1));
}

std::optional<std::filesystem::path> mv_pathForResourceNearClass(std::string_view fileName) {
    return mv_pathForResource(pf::Bundle::main(), fileName);
}

namespace {

// "The data is not an image" joins a sentence as "the data is not an image"; "JPEG decoding
// failed" keeps its capitals.
std::string joinedCause(std::string_view cause) {
    // Trailing dots and spaces go first, so a cause made of nothing else ends up empty and gets
    // the stock wording below.
    std::string text(cause);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    // The second letter decides: "The" has a small h and becomes "the", while "JPEG" has a capital
    // P and stays. The casts matter because isupper, islower and tolower are undefined for
    // negative char values, which bytes of UTF-8 text can be.
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1])))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text.empty() ? std::string("it cannot be read") : text;
}

std::string inQuotes(std::string_view name) {
    return "\u201c" + std::string(name) + "\u201d";
}

}  // namespace

pf::Error mv_damagedResourceError(const std::filesystem::path& file, std::string_view cause) {
    pf::Dictionary info{{pf::Value(pf::Error::DescriptionKey),
                         pf::Value(inQuotes(file.filename().string()) + " is damaged: " + joinedCause(cause))},
                        {pf::Value(MVFilePathErrorKey), pf::Value(file.string())}};
    return mv_errorWithCode(MVErrorCodeFileReadFailed, pf::Value(std::move(info)));
}

pf::Error mv_missingResourceError(std::string_view fileName, const std::vector<std::string>& alternatives) {
    std::string text = inQuotes(fileName) + " is missing from the application's files";
    if (!alternatives.empty()) {
        text += ", and there is no ";
        // The first name takes no separator, even when it is also the last; three names read “a”,
        // “b” or “c”.
        for (std::size_t i = 0; i < alternatives.size(); ++i)
            text += (i == 0 ? "" : i + 1 == alternatives.size() ? " or " : ", ") + inQuotes(alternatives[i]);
        text += " in its place";
    }
    pf::Dictionary info{{pf::Value(pf::Error::DescriptionKey), pf::Value(text)},
                        {pf::Value(MVFilePathErrorKey), pf::Value(std::string(fileName))}};
    return mv_errorWithCode(MVErrorCodeFileNotFound, pf::Value(std::move(info)));
}

std::string mv_resourceRefusalCause(const pf::Error& error) {
    // Goes from the most specific wording to the least: the error's own description, the one in
    // its user info, then the same search in the underlying error. The localized description is
    // reached only when the whole chain has no words, and then it is that of the innermost error.
    if (auto own = mv_description(error); own && !own->empty()) return *own;
    if (auto described = error.userInfo()[pf::Error::DescriptionKey].asString(); described && !described->empty())
        return *described;
    if (auto below = mv_underlyingError(error)) return mv_resourceRefusalCause(*below);
    return error.localizedDescription();
}

void mv_logRefusedResource(const pf::Error& refusal) {
    const std::string text = refusal.localizedDescription();
    // The text goes in as an argument of "%s", because a percent sign in a file name would
    // otherwise be read as a format directive.
    MVLogRepeated(MVRepeatedLog::process(), MVLogLevelError, text, "%s", text.c_str());
}

pf::Result<pf::SVGDocument> mv_readDrawingResource(const pf::Bundle& bundle, std::string_view name) {
    const std::string fileName = std::string(name) + ".svg";
    auto path = bundle.pathForResource(name, "svg");
    // With an error code is_regular_file reports failure as false instead of throwing, so a
    // directory or an unreadable entry of that name counts as missing.
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return mv_missingResourceError(fileName);
    auto document = pf::SVGReader::readFile(*path);
    if (!document) return mv_damagedResourceError(*path, mv_resourceRefusalCause(document.error()));
    // Both must be absent to refuse: a drawing with a view box but no shapes is accepted as a
    // blank one.
    if (document->viewBox.isNull() && document->root.children.empty())
        return mv_damagedResourceError(*path, "it has neither a size nor a shape");
    return document;
}
