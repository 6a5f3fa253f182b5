#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/runtime/Object.h"

namespace pf {

class View;

// The platform's values.
enum class BarButtonItemStyle { Plain = 0, Done = 2 };

// One item of a toolbar or navigation bar: a view of the owner's (custom view), a titled button
// that the bar makes, or space between items (fixed, or flexible: sharing what is left).
class BarButtonItem : public Object {
public:
    using Action = std::function<void(BarButtonItem& item)>;

    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> flexibleSpace();
    static std::shared_ptr<BarButtonItem> fixedSpace(double width);

    enum class Kind { CustomView, Title, FlexibleSpace, FixedSpace };
    Kind kind() const { return kind_; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    BarButtonItemStyle style() const { return style_; }
    // The width of a fixed space, or of the item's view when not 0.
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    const std::optional<Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> color);

    // The view that shows the item in a bar: the custom view, or a button for the title (made on
    // first use; it runs the action). Spaces have none.
    std::shared_ptr<View> view();
    // Runs the action (nothing without one or while disabled).
    void perform();

private:
    explicit BarButtonItem(Kind kind) : kind_(kind) {}
    void refreshButton();

    Kind kind_;
    std::shared_ptr<View> customView_;
    std::shared_ptr<View> button_;
    std::string title_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    Action action_;
    double width_ = 0;
    bool enabled_ = true;
    long tag_ = 0;
    std::optional<Color> tint_;
};

}  // namespace pf
