/*
 * Gives an option cell its icon in one of two colours, from whichever of two sources knows the
 * name. iconNamed() first asks the inner QVPaintCodeLoader whether its code draws the name; if
 * not, drawnIconNamed() takes a picture file from the bundle and uses it as a stencil: its
 * coverage, scaled to the inner loader's size, becomes the alpha of a flat fill. The colour is
 * picked once, from the highlighted flag, and goes to both sources, while the line width reaches
 * only the icons drawn by code. Nothing is cached here, so a file icon is scaled and filled again
 * at each call.
 */
#include "app/icons/QVFeatureIconsLoader.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVError.h"
#include "MVKit/MVLogger.h"
#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVPaintCodeLoader.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<QVFeatureIconsLoader> QVFeatureIconsLoader::withSize(pf::Size size,
                                                                     std::optional<pf::Color> regularColor,
                                                                     std::optional<pf::Color> highlightedColor,
                                                                     double lineWidth) {
    MVParameterAssert(size.width > 0 && size.height > 0, "size must be valid");
    MVParameterAssert(regularColor, "regularColor must be valid.");
    MVParameterAssert(highlightedColor, "highlightedColor must be valid.");
    MVParameterAssert(lineWidth > 0, "lineWidth must be valid.");
    // The inner loader gets no colour of its own, since iconNamed() hands it one with each
    // request.
    auto inner =
        QVPaintCodeLoader::withPaintCodeModule(&QVFeatureIcons::paintCodeModule(), size, std::nullopt, lineWidth);
    return std::shared_ptr<QVFeatureIconsLoader>(
        new QVFeatureIconsLoader(std::move(inner), regularColor, highlightedColor));
}

std::shared_ptr<QVFeatureIconsLoader> QVFeatureIconsLoader::withPaintCodeLoader(
    std::shared_ptr<QVPaintCodeLoader> paintCodeLoader, std::optional<pf::Color> regularColor,
    std::optional<pf::Color> highlightedColor) {
    return std::shared_ptr<QVFeatureIconsLoader>(
        new QVFeatureIconsLoader(std::move(paintCodeLoader), regularColor, highlightedColor));
}

std::shared_ptr<pf::Image> QVFeatureIconsLoader::iconNamed(std::string_view name, bool highlighted) const {
    const std::optional<pf::Color>& color = highlighted ? highlightedColor_ : regularColor_;
    // An empty name skips the file lookup and goes straight to the inner loader: drawnIconNamed()
    // calls name.front(), which is undefined on an empty view.
    if (!name.empty() && !paintCodeLoader_->hasIconNamed(name, color)) {
        if (auto drawn = drawnIconNamed(name, color)) return drawn;
        // Neither drawn by the code nor a picture of the bundle: the file is said missing, as every
        // shipped file is (a damaged one the image loader has said).
        auto file = MVImageLoader::loadImageNamed(std::string(name));
        if (!file && file.error().code() == MVErrorCodeFileNotFound)
            mv_logRefusedResource(pf::Error(file.error().domain(), file.error().code(),
                                            file.error().localizedDescription() + "; the code draws no icon " +
                                                std::string(name) + " either"));
        return nullptr;
    }
    return paintCodeLoader_->iconNamed(name, color);
}

std::shared_ptr<pf::Image> QVFeatureIconsLoader::drawnIconNamed(std::string_view name,
                                                                const std::optional<pf::Color>& color) const {
    // Only plain resource names: an item's image name never reaches outside the bundle.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos || name.front() == '.')
        return nullptr;
    std::shared_ptr<MVImageLoader> imageLoader;
    if (auto injector = pf::Injector::defaultInjector()) imageLoader = injector->get<MVImageLoader>();
    if (!imageLoader) imageLoader = MVImageLoader::sharedInstance();
    // Not every name has a file: the drawing code's own are said by the inner loader when missing.
    const std::shared_ptr<pf::Image> file = imageLoader->imageNamedIfShipped(std::string(name));
    if (!file) return nullptr;

    cv::Mat coverage;
    const cv::Mat upright = file->uprightMat();
    // In a four-channel picture the alpha says where the ink is, and its colours are dropped. A
    // single-channel picture is its own coverage, bright where the ink is.
    if (upright.channels() == 4)
        cv::extractChannel(upright, coverage, 3);
    else
        coverage = upright;
    const double scale = pf::Screen::mainScreen()->scale();
    const pf::Size size = paintCodeLoader_->size();
    // Rounded up to whole pixels and at least one: 25.3 points at scale 3 are 75.9, so 76 pixels.
    // Width and height are scaled apart, so a file of other proportions is stretched to the size.
    const int width = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    cv::Mat scaled;
    // Area averaging is used as soon as one side shrinks, so that thin lines fade instead of
    // dropping out between samples; otherwise the picture is interpolated.
    const bool shrinking = width < coverage.cols || height < coverage.rows;
    cv::resize(coverage, scaled, cv::Size(width, height), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);

    // Straight colour: the colour everywhere, the coverage (times the colour's alpha) as alpha.
    const pf::Color fill = color.value_or(pf::Color::white());
    const auto channel = [](double c) { return cv::saturate_cast<uchar>(255 * std::clamp(c, 0.0, 1.0)); };
    cv::Mat alpha;
    // The colour's own alpha weakens the coverage: a coverage of 200 under an alpha of 0.5 gives
    // 100.
    scaled.convertTo(alpha, CV_8U, std::clamp(fill.alpha, 0.0, 1.0));
    cv::Mat rgba(scaled.size(), CV_8UC4, cv::Scalar(channel(fill.red), channel(fill.green), channel(fill.blue), 0));
    const int fromTo[] = {0, 3};
    // Copies the coverage into channel 3, which was filled with 0 above. The colour channels stay
    // flat up to the edges, so soft edges get no dark fringe.
    cv::mixChannels(&alpha, 1, &rgba, 1, fromTo, 1);
    auto image = pf::Image::withMat(rgba, scale);
    if (!image) {
        MVLogError("Icon %s: %s", std::string(name).c_str(), image.error().description().c_str());
        return nullptr;
    }
    return image.value();
}
