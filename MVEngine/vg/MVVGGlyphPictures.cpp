#include "MVEngine/vg/MVVGGlyphPictures.h"

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "platform/graphics/BitmapContext.h"

namespace {

constexpr std::size_t kMaxKeptPictures = 512;

struct KeptPictures {
    std::mutex mutex;
    std::map<std::pair<const void*, std::uint32_t>, std::shared_ptr<pf::Image>> images;
};

KeptPictures& keptPictures() {
    static KeptPictures* kept = new KeptPictures;
    return *kept;
}

// The glyph drawn over transparency at kPixelsPerEm, its ink box (in points of `unit`, a font
// of one point) filling the image.
std::shared_ptr<pf::Image> drawnPicture(std::uint32_t glyph, const pf::Font& unit, const pf::Rect& ink) {
    const double scale = MVVGGlyphPictures::kPixelsPerEm;
    const int width = std::max(1, static_cast<int>(std::ceil(ink.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(ink.height() * scale)));
    auto context = pf::BitmapContext::make(width, height, pf::BitmapFormat::RGBA8);
    if (!context) return nullptr;
    pf::BitmapContext& c = **context;
    // The image is a whole number of pixels: the ink box is stretched over it by the fraction
    // that rounding added, as the picture's rect is the ink box itself.
    c.scaleCTM(width / ink.width(), height / ink.height());
    c.translateCTM(-ink.minX(), -ink.minY());
    c.setFillColor(pf::Color::black());
    const pf::Point origin{0, 0};
    c.drawColorGlyphs(unit, &glyph, &origin, 1);
    return c.makeImage();
}

}  // namespace

std::optional<MVVGPicture> MVVGGlyphPictures::pictureForGlyph(std::uint32_t glyph, const pf::Font& font,
                                                              pf::Point baselineOrigin) {
    if (!font.hasColorGlyphs() || !(font.pointSize() > 0)) return std::nullopt;
    const pf::Font unit = font.withSize(1);
    const pf::Rect ink = unit.inkBoundsForGlyph(glyph);
    if (ink.isNull() || !(ink.width() > 0) || !(ink.height() > 0)) return std::nullopt;

    std::shared_ptr<pf::Image> image;
    KeptPictures& kept = keptPictures();
    const auto key = std::make_pair(font.faceIdentity(), glyph);
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (auto found = kept.images.find(key); found != kept.images.end()) image = found->second;
    }
    if (!image) {
        image = drawnPicture(glyph, unit, ink);
        if (!image) return std::nullopt;
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.images.size() >= kMaxKeptPictures) kept.images.clear();
        kept.images.emplace(key, image);
    }
    const double size = font.pointSize();
    const pf::Rect rect = pf::Rect::make(baselineOrigin.x + ink.minX() * size, baselineOrigin.y + ink.minY() * size,
                                         ink.width() * size, ink.height() * size);
    return MVVGPicture{std::move(image), rect};
}
