#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/Object.h"

namespace pf {

class AlertController;
class DocumentInteractionController;
class View;

class DocumentInteractionControllerDelegate {
public:
    virtual ~DocumentInteractionControllerDelegate() = default;
    // The file was handed to the application of that name.
    virtual void documentInteractionControllerDidEndSendingToApplication(DocumentInteractionController& controller,
                                                                        const std::string& application) = 0;
    // Handing the file to the application of that name failed; the error says why.
    virtual void documentInteractionControllerDidFailSendingToApplication(DocumentInteractionController& controller,
                                                                         const std::string& application,
                                                                         const Error& error) = 0;
};

// Handing a file to another application through an open-in menu, on a desktop: the menu (an action
// sheet anchored at a rectangle of a view) offers "Pictures", which copies the file into the XDG
// Pictures folder ("Pictures" under the application root when one is set, as in tests) under a
// name no file there has yet ("Quarvel.jpg", then "Quarvel 2.jpg", ...: nothing of the user's is
// replaced), and, with a display, "Open", which hands it to xdg-open. Choosing a target reports
// the file as sent, or the failure with its cause; cancelling the menu reports nothing. Main
// thread only.
class DocumentInteractionController : public Object {
public:
    static constexpr const char* PicturesTarget = "Pictures";
    static constexpr const char* OpenTarget = "Open";

    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(std::filesystem::path url);
    explicit DocumentInteractionController(std::filesystem::path url);

    const std::filesystem::path& URL() const { return url_; }
    const std::string& UTI() const { return uti_; }
    void setUTI(std::string uti) { uti_ = std::move(uti); }
    const Value& annotation() const { return annotation_; }
    void setAnnotation(Value annotation) { annotation_ = std::move(annotation); }
    std::shared_ptr<DocumentInteractionControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DocumentInteractionControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The hand-off targets this desktop offers, in menu order.
    static std::vector<std::string> availableTargets();
    // The XDG Pictures folder: under the application root when one is set, else the folder
    // xdg-user-dir names, else ~/Pictures.
    static std::filesystem::path picturesDirectory();

    // Shows the menu from the rectangle (in the view's coordinates); false when it cannot be
    // shown (the view is in no window with a controller to present from).
    bool presentOpenInMenuFromRect(const Rect& rect, const std::shared_ptr<View>& view, bool animated);
    bool isMenuVisible() const { return static_cast<bool>(menu_); }
    const std::shared_ptr<AlertController>& menu() const { return menu_; }
    // What choosing a target does (the menu's actions call it): the file handed over, then the
    // delegate told of the end; when the target fails, the delegate is told of the failure and
    // the error is returned as well.
    Status sendToTarget(const std::string& target);
    // Where the last hand-off to Pictures put the file.
    const std::optional<std::filesystem::path>& lastCopy() const { return lastCopy_; }
    // Closes the menu without a choice.
    void dismissMenuAnimated(bool animated);

private:
    std::filesystem::path url_;
    std::string uti_;
    Value annotation_;
    std::weak_ptr<DocumentInteractionControllerDelegate> delegate_;
    std::shared_ptr<AlertController> menu_;
    std::optional<std::filesystem::path> lastCopy_;
};

}  // namespace pf
