#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/Rect.h"
#include "platform/ui/layout/TraitCollection.h"

class MVContextLoan;
class QVFeatureViewController;

// The presentation of a feature screen: the images its first screen pass would make from the
// photo, made on the GPU queue before the screen shows, and the traits its views were built
// under, so that views built before the screen entered a window hear of the window's traits as
// they would of a change of them.
//
// The screen owns it; it reads the screen's root view, canvas and processor. Main thread only.
class QVFeaturePresentation {
public:
    explicit QVFeaturePresentation(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeaturePresentation(const QVFeaturePresentation&) = delete;
    QVFeaturePresentation& operator=(const QVFeaturePresentation&) = delete;

    // Lays the screen out over `bounds`; `ready` follows on the main queue, never once the screen
    // has gone.
    void prepare(const pf::Rect& bounds, std::function<void()> ready);
    bool isPreparing() const;
    // Waits for the preparation, when one runs: it uses the screen's processor.
    void drain();

    // The traits of the screen's view as the build leaves them, or as they change.
    void noteBuiltTraits();
    void traitCollectionDidChange();
    void viewWillLayoutSubviews();

private:
    QVFeatureViewController& screen_;
    std::shared_ptr<MVContextLoan> loan_;
    std::optional<pf::TraitCollection> builtForTraits_;
};
