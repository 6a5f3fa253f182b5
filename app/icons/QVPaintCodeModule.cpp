/*
 * Keeps a drawing class as a map from selector text to a callable operation. One constructor wraps
 * artworks in operations of a single signature, the other takes finished operations and derives
 * the icon names from their selectors. Artworks are held by pointer and not owned, so they must
 * outlive the module.
 */
#include "app/icons/QVPaintCodeModule.h"

#include "app/icons/QVIconArtwork.h"
#include "platform/graphics/BitmapContext.h"

QVPaintCodeModule::QVPaintCodeModule(std::string name, Signature signature,
                                     std::vector<std::pair<std::string, const QVIconArtwork*>> icons)
    : name_(std::move(name)) {
    for (auto& icon : icons) {
        const QVIconArtwork* artwork = icon.second;
        Operation operation;
        if (signature == Signature::Frame)
            // Artwork drawn without a colour paints in its own colours; black never shows.
            operation = [art = artwork](pf::BitmapContext& context, const QVIconDrawingArguments& arguments) {
                art->draw(context, arguments.frame, pf::Color::black(), 0);
            };
        else
            operation = [art = artwork](pf::BitmapContext& context, const QVIconDrawingArguments& arguments) {
                // The fallbacks, black and a width of 1, apply only when an operation is called
                // directly without these arguments; QVPaintCodeLoader sets both for this selector.
                art->draw(context, arguments.frame, arguments.color.value_or(pf::Color::black()),
                          arguments.lineWidth.value_or(1));
            };
        // emplace keeps the first entry, so a repeated icon name doesn't replace the earlier
        // operation, though the name is listed again.
        operations_.emplace(selectorForIconName(icon.first, signature), std::move(operation));
        artworks_.emplace(icon.first, artwork);
        // Moves the name out, so this must stay after the two lines that read it.
        iconNames_.push_back(std::move(icon.first));
    }
}

QVPaintCodeModule::QVPaintCodeModule(std::string name,
                                     std::vector<std::pair<std::string, Operation>> operationsBySelector)
    : name_(std::move(name)) {
    for (auto& entry : operationsBySelector) {
        // The icon name is the selector less "draw" and everything from "WithFrame:" on.
        const std::string& selector = entry.first;
        const auto end = selector.find("WithFrame:");
        // For "drawStarWithFrame:color:", `end` is 8 and substr(4, 4) gives "Star". A selector of
        // another form still gets its operation below but lists no icon name.
        if (selector.rfind("draw", 0) == 0 && end != std::string::npos)
            iconNames_.push_back(selector.substr(4, end - 4));
        operations_.emplace(selector, std::move(entry.second));
    }
}

const QVIconArtwork* QVPaintCodeModule::artworkForIconName(std::string_view iconName) const {
    const auto it = artworks_.find(iconName);
    return it == artworks_.end() ? nullptr : it->second;
}

std::string QVPaintCodeModule::selectorForIconName(std::string_view iconName, Signature signature) {
    std::string selector = "draw" + std::string(iconName) + "WithFrame:";
    if (signature == Signature::FrameColorLineWidth) selector += "color:lineWidth:";
    return selector;
}

bool QVPaintCodeModule::respondsToSelector(std::string_view selector) const {
    return operationForSelector(selector) != nullptr;
}

const QVPaintCodeModule::Operation* QVPaintCodeModule::operationForSelector(std::string_view selector) const {
    const auto it = operations_.find(selector);
    // The pointer stays valid as long as the module, whose map doesn't change after construction.
    return it == operations_.end() ? nullptr : &it->second;
}
