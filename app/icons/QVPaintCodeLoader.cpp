/*
 * Draws a named icon into an offscreen bitmap and returns it as an image. The shorter iconNamed
 * forms fill in the loader's colour, size and line width and end in the general one, which builds
 * the selector, looks up the operation and runs it. The same validity tests shape the selector and
 * fill the arguments, so an operation receives the values its selector names.
 */
#include "app/icons/QVPaintCodeLoader.h"

#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/icons/QVPaintCodeModule.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"

std::shared_ptr<QVPaintCodeLoader> QVPaintCodeLoader::withPaintCodeModule(const QVPaintCodeModule* paintCodeModule,
                                                                          pf::Size size, std::optional<pf::Color> color,
                                                                          double lineWidth) {
    MVParameterAssert(paintCodeModule, "paintCodeModule must be valid");
    MVParameterAssert(isValidSize(size), "size must be valid.");
    return std::shared_ptr<QVPaintCodeLoader>(new QVPaintCodeLoader(paintCodeModule, size, color, lineWidth));
}

bool QVPaintCodeLoader::isValidSize(pf::Size size) {
    return size.width > 0 && size.height > 0;
}

bool QVPaintCodeLoader::isValidColor(const std::optional<pf::Color>& color) {
    return color.has_value();
}

bool QVPaintCodeLoader::isValidLineWidth(double lineWidth) {
    return lineWidth > 0;
}

std::shared_ptr<pf::Image> QVPaintCodeLoader::iconNamed(std::string_view name) const {
    return iconNamed(name, color_);
}

std::shared_ptr<pf::Image> QVPaintCodeLoader::iconNamed(std::string_view name,
                                                        const std::optional<pf::Color>& color) const {
    MVParameterAssert(name.length() > 0, "Icon name must be valid");
    return iconNamed(name, pf::Rect{{0, 0}, size_}, color, lineWidth_);
}

std::string QVPaintCodeLoader::selectorForIconNamed(std::string_view name, const std::optional<pf::Color>& color,
                                                    double lineWidth) {
    std::string selector = "draw" + std::string(name) + "WithFrame:";
    // With a valid colour and width, "Star" gives "drawStarWithFrame:color:lineWidth:". A colour
    // without a width gives "drawStarWithFrame:color:", which matches neither
    // QVPaintCodeModule::Signature.
    if (isValidColor(color)) selector += "color:";
    if (isValidLineWidth(lineWidth)) selector += "lineWidth:";
    return selector;
}

bool QVPaintCodeLoader::hasIconNamed(std::string_view name, const std::optional<pf::Color>& color) const {
    // Uses the loader's own line width, so the answer doesn't cover the general iconNamed when it
    // is called with another width.
    return !name.empty() && paintCodeModule_->operationForSelector(selectorForIconNamed(name, color, lineWidth_));
}

std::shared_ptr<pf::Image> QVPaintCodeLoader::iconNamed(std::string_view name, const pf::Rect& frame,
                                                        const std::optional<pf::Color>& color, double lineWidth) const {
    const std::string selector = selectorForIconNamed(name, color, lineWidth);
    const QVPaintCodeModule::Operation* operation = paintCodeModule_->operationForSelector(selector);
    if (!operation) {
        const std::string iconName(name);
        MVLogError("Requested icon %s not found (sel=%s)", iconName.c_str(), selector.c_str());
        return nullptr;
    }
    // The arguments follow the selector: the colour and the line width only where it has them.
    QVIconDrawingArguments arguments{frame, std::nullopt, std::nullopt};
    if (isValidColor(color)) arguments.color = color;
    if (isValidLineWidth(lineWidth)) arguments.lineWidth = lineWidth;

    const double scale = pf::Screen::mainScreen()->scale();
    // Rounds up so that a fractional size keeps its last partial pixel: 24.5 points at scale 3 is
    // 73.5, which gives 74 pixels.
    const int pixelWidth = static_cast<int>(std::ceil(size_.width * scale));
    const int pixelHeight = static_cast<int>(std::ceil(size_.height * scale));
    auto made = pf::BitmapContext::make(pixelWidth, pixelHeight, pf::BitmapFormat::RGBA8);
    if (!made) {
        MVLogError("Icon %s: no image context of %d x %d pixels", std::string(name).c_str(), pixelWidth, pixelHeight);
        return nullptr;
    }
    const std::shared_ptr<pf::BitmapContext> context = made.value();
    // Lets the operation draw in points, as `frame` is given, whatever the screen scale.
    context->scaleCTM(scale, scale);
    (*operation)(*context, arguments);
    // Completes the drawing before the pixels are taken for the image.
    context->flush();
    // The image is given the same scale, so its pixels are read back as points.
    auto image = pf::Image::withMat(context->makeImage()->mat(), scale);
    if (!image) return nullptr;
    return image.value();
}
