// Vector files come with the bundle and, through stored undo steps, name files the reader opens:
// any bytes must give a drawing or the graphics domain's invalid-vector-file error, never a crash,
// hang or exception, and every shape a drawing gives holds only finite points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/SVGReader.h"

namespace {

void checkNode(const pf::SVGNode& node) {
    if (!std::isfinite(node.translation.x) || !std::isfinite(node.translation.y)) std::abort();
    node.path.forEachElement([](const pf::PathElement& element) {
        for (pf::Point p : element.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    });
    for (const auto& child : node.children) checkNode(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = pf::SVGReader::read(text);
    if (!document) {
        if (document.error().domain() != pf::GraphicsErrorDomain ||
            document.error().code() != pf::GraphicsErrorInvalidVectorFile)
            std::abort();
        return 0;
    }
    checkNode(document.value().root);
    pf::Path path;
    pf::SVGReader::parsePathData(text, path);
    return 0;
}
