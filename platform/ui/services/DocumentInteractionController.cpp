/*
 * Offers the file at url_ in an action sheet and carries out the choice. presentOpenInMenuFromRect
 * builds one action per entry of availableTargets; a chosen action closes the sheet and calls
 * sendToTarget, which copies the file or starts xdg-open and then tells the delegate how it went.
 * sendToTarget needs no menu and can be called directly. menu_ is set from presentation until
 * dismissMenuAnimated clears it, and isMenuVisible reads nothing else.
 */
#include "platform/ui/services/DocumentInteractionController.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/foundation/AppFolders.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

namespace fs = std::filesystem;

namespace pf {

namespace {

Error handOffError(const std::string& message) {
    return Error("DocumentInteraction", 1, message);
}

// An empty DISPLAY counts as none, and EGL_PLATFORM=surfaceless rules the display out even when
// DISPLAY is set.
bool desktopHasDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* egl = std::getenv("EGL_PLATFORM");
    return display && *display && !(egl && std::string(egl) == "surfaceless");
}

// Copies `file` into `folder` under its own name or, when that is taken, "<stem> 2<ext>",
// "<stem> 3<ext>", ...; a file that is there is never written over.
Result<fs::path> copyUnderFreeName(const fs::path& file, const fs::path& folder) {
    // Only the last extension is split off, so a taken "a.tar.gz" is tried next as "a.tar 2.gz".
    const std::string stem = file.stem().string();
    const std::string extension = file.extension().string();
    constexpr int kLastNumber = 9999;
    for (int n = 1; n <= kLastNumber; ++n) {
        const fs::path target = folder / (n == 1 ? file.filename().string() : stem + " " + std::to_string(n) + extension);
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // a taken name.
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        // With copy_options::none an existing target is an error, not a replacement; that keeps
        // the rule even if a file appears after the check above.
        if (fs::copy_file(file, target, fs::copy_options::none, ec)) return target;
        // Taken between the look and the copy: the next name.
        if (ec == std::errc::file_exists) continue;
        return handOffError("Cannot copy " + file.filename().string() + " into " + folder.string() + ": " + ec.message());
    }
    return handOffError("Cannot copy " + file.filename().string() + " into " + folder.string() + ": every name from " +
                        file.filename().string() + " to " + stem + " " + std::to_string(kLastNumber) + extension +
                        " is taken");
}

// Makes the text one literal shell word: it's becomes 'it'\''s', which closes the quote, adds an
// escaped quote and opens it again.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::interactionControllerWithURL(fs::path url) {
    return std::make_shared<DocumentInteractionController>(std::move(url));
}

DocumentInteractionController::DocumentInteractionController(fs::path url) : url_(std::move(url)) {}

std::vector<std::string> DocumentInteractionController::availableTargets() {
    std::vector<std::string> targets{PicturesTarget};
    if (desktopHasDisplay()) targets.push_back(OpenTarget);
    return targets;
}

fs::path DocumentInteractionController::picturesDirectory() {
    if (auto root = AppFolders::root()) return *root / "Pictures";
    // Asks the desktop only when no application root is set. A tool that is absent prints nothing
    // on the pipe, so the HOME fallback below takes over.
    if (FILE* pipe = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
        char buffer[4096];
        std::string out;
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        if (!out.empty()) return out;
    }
    // Without HOME the folder is "Pictures" relative to the working directory.
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : ".") / "Pictures";
}

bool DocumentInteractionController::presentOpenInMenuFromRect(const Rect&, const std::shared_ptr<View>& view,
                                                             bool animated) {
    auto window = view ? view->window() : nullptr;
    auto presenter = window ? window->rootViewController() : nullptr;
    if (!presenter) return false;
    while (presenter->presentedViewController()) presenter = presenter->presentedViewController();

    menu_ = AlertController::make(std::nullopt, url_.filename().string(), AlertControllerStyle::ActionSheet);
    // The actions hold this object weakly: it owns menu_, which owns the actions, so a strong
    // capture would be a cycle that keeps all three alive.
    std::weak_ptr<DocumentInteractionController> weakSelf =
        std::static_pointer_cast<DocumentInteractionController>(shared_from_this());
    for (const std::string& target : availableTargets())
        menu_->addAction(AlertAction::make(target, AlertActionStyle::Default, [weakSelf, target](AlertAction&) {
            // The strong reference keeps the object alive through both calls, and the sheet is
            // closed before the delegate hears of the result.
            if (auto self = weakSelf.lock()) {
                self->dismissMenuAnimated(false);
                // A failure reaches the delegate, which ends the share with it.
                (void)self->sendToTarget(target);
            }
        }));
    menu_->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, [weakSelf](AlertAction&) {
        if (auto self = weakSelf.lock()) self->dismissMenuAnimated(false);
    }));
    presenter->presentViewController(menu_, animated);
    return true;
}

void DocumentInteractionController::dismissMenuAnimated(bool animated) {
    if (!menu_) return;
    // menu_ is emptied before the dismissal, so isMenuVisible is already false and a nested call
    // returns at once. The local pointer keeps the sheet alive meanwhile.
    auto menu = std::move(menu_);
    if (menu->presentingViewController()) menu->dismissViewController(animated);
}

Status DocumentInteractionController::sendToTarget(const std::string& target) {
    // Every failure path returns through this, so the delegate and the caller get the same error.
    auto failed = [&](Error error) -> Status {
        if (auto delegate = delegate_.lock())
            delegate->documentInteractionControllerDidFailSendingToApplication(*this, target, error);
        return error;
    };
    if (target == PicturesTarget) {
        const fs::path folder = picturesDirectory();
        std::error_code ec;
        fs::create_directories(folder, ec);
        // A folder that already exists sets no error here.
        if (ec) return failed(handOffError("Cannot make " + folder.string() + ": " + ec.message()));
        auto copied = copyUnderFreeName(url_, folder);
        if (!copied) return failed(copied.error());
        // Set before the delegate is told, so lastCopy can be read from within its callback.
        lastCopy_ = *copied;
    } else if (target == OpenTarget) {
        // The path is quoted because it passes through a shell, and the trailing & lets the call
        // return without waiting for the opened application.
        if (std::system(("xdg-open " + shellQuoted(url_.string()) + " > /dev/null 2>&1 &").c_str()) != 0)
            return failed(handOffError("xdg-open could not be started for " + url_.string()));
    } else {
        return failed(handOffError("No hand-off target named " + target));
    }
    if (auto delegate = delegate_.lock()) delegate->documentInteractionControllerDidEndSendingToApplication(*this, target);
    return {};
}

}  // namespace pf
