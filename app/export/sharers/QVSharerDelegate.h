#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace pf {
class DocumentInteractionController;
class Error;
class ViewController;
}  // namespace pf
class QVAlertViewController;

// What a sharer asks of the screen that runs it: the sharer never presents anything itself.
// Called on the main thread.
class QVSharerDelegate {
public:
    virtual ~QVSharerDelegate() = default;
    // Presents the controller modally, animated; the block (may be empty) runs once it is on screen.
    virtual void presentViewController(std::shared_ptr<pf::ViewController> viewController,
                                       std::function<void()> completion) = 0;
    // Shows the controller's open-in menu. The block runs only when the menu could not be shown,
    // always with an error.
    virtual void presentDocumentInteractionController(std::shared_ptr<pf::DocumentInteractionController> controller,
                                                      std::function<void(const pf::Error&)> completion) = 0;
    // Dismisses what was presented for the sharer, animated, then runs the block.
    virtual void dismissSharerViewControllerWithCompletion(std::function<void()> completion) = 0;
    virtual void presentSharerAlert(std::shared_ptr<QVAlertViewController> alert) = 0;
    // Optional: the asset at this index has been handed to the sharer.
    virtual bool respondsToAssetProcessed() const { return false; }
    virtual void assetProcessed(std::size_t /*index*/) {}
};
