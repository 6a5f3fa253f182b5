#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

namespace pf {
class BitmapContext;
}

class QVIconArtwork;

// The arguments of a drawing operation: the frame, then the colour and the line width only where
// the operation's selector has "color:" and "lineWidth:".
struct QVIconDrawingArguments {
    pf::Rect frame;
    std::optional<pf::Color> color;
    std::optional<double> lineWidth;
};

// A drawing class: one drawing operation per icon, found by its selector text, "draw", the icon
// name and "WithFrame:" followed by "color:" and "lineWidth:" where the operation takes them.
// The classes are made once and never change, so they are shared freely across threads.
class QVPaintCodeModule {
public:
    using Operation = std::function<void(pf::BitmapContext& context, const QVIconDrawingArguments& arguments)>;

    // The operations' shapes the drawing classes of the application have.
    enum class Signature {
        Frame,                // draw<Name>WithFrame:
        FrameColorLineWidth,  // draw<Name>WithFrame:color:lineWidth:
    };

    // One operation per icon, each drawing the icon's artwork with the arguments of `signature`;
    // a Frame operation's artwork paints in its own colours only.
    QVPaintCodeModule(std::string name, Signature signature,
                      std::vector<std::pair<std::string, const QVIconArtwork*>> icons);

    // Operations given by their whole selector text, in order; for drawing classes whose
    // operations are not artwork tables.
    QVPaintCodeModule(std::string name, std::vector<std::pair<std::string, Operation>> operationsBySelector);

    QVPaintCodeModule(const QVPaintCodeModule&) = delete;
    QVPaintCodeModule& operator=(const QVPaintCodeModule&) = delete;

    const std::string& name() const { return name_; }
    // The icon names in the class's order.
    const std::vector<std::string>& iconNames() const { return iconNames_; }

    // The artwork of an icon of the class, or null.
    const QVIconArtwork* artworkForIconName(std::string_view iconName) const;

    static std::string selectorForIconName(std::string_view iconName, Signature signature);

    bool respondsToSelector(std::string_view selector) const;
    // The operation of the selector, or null when the class has none.
    const Operation* operationForSelector(std::string_view selector) const;

private:
    std::string name_;
    std::vector<std::string> iconNames_;
    std::map<std::string, Operation, std::less<>> operations_;
    std::map<std::string, const QVIconArtwork*, std::less<>> artworks_;
};
