#pragma once

#include <memory>

#include "app/foundation/utilities/QVWorkInFlight.h"

namespace pf {
class Error;
}
class MVContextLoan;
class QVFeatureViewController;

// The accept of a feature screen, from the top bar's accept button until the main screen has kept
// its result (or the accept failed): the program's end waits for it meanwhile. A processor that
// drew only the screen so far renders its full-size result on the GPU queue's thread with the
// canvas's context lent to it, touches waiting; the progress shows over the last picture of the
// canvas, the tool tips yielding to it. A failed rendering keeps the edit and tells the user.
//
// The screen owns it and stays the top bar's delegate; the result goes to the screen's delegate
// through the screen's acceptChangesWithEditedTexture hook. Main thread only.
class QVFeatureAccept {
public:
    explicit QVFeatureAccept(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureAccept(const QVFeatureAccept&) = delete;
    QVFeatureAccept& operator=(const QVFeatureAccept&) = delete;

    static constexpr double kSecondsAtExit = 15;

    void accept();
    // Whether accepting now changes the photo.
    bool madeChanges();
    // The main screen has kept the result, or the accept failed.
    void finished() { work_.reset(); }
    void startProgress();
    void endProgress();
    // Whether the full-size result is being rendered in the background.
    bool isRenderingInBackground() const;
    // Waits for the background rendering, when there is one: its result is then in place.
    void waitForBackgroundRendering() const;
    // Takes the context back (waiting for the rendering when it still runs) and lets touches in.
    void endInBackground();

private:
    // False when it cannot (no queue, nothing behind the screen), and nothing was started.
    bool acceptWithFullSizeResultInBackground();
    void reportFailure(const pf::Error& error);
    void presentProgressBeforeBlocking();

    QVFeatureViewController& screen_;
    // The loan of the canvas's context to the rendering of the full-size result.
    std::shared_ptr<MVContextLoan> loan_;
    bool ignoringTouches_ = false;
    std::shared_ptr<QVWorkInFlight::Token> work_;
};
