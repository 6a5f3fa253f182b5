/*
 * Sets up a painting screen on top of the direct painting one by supplying its own feature model
 * and overlay defaults and selecting the first brush once the base class has loaded. It leaves
 * each brush's intensity alone.
 */
#include "app/features/brushes/screens/QVEffectsViewController.h"

#include "app/feature/model/QVNavigationState.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"

QVEffectsViewController::QVEffectsViewController(std::shared_ptr<QVSession> session,
                                                 std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVDirectPaintingViewController(std::move(session), std::move(initialNavigationState)) {}

void QVEffectsViewController::viewDidLoad() {
    QVDirectPaintingViewController::viewDidLoad();
    selectDefaultBrush();
}

std::filesystem::path QVEffectsViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVEffectsFeatureModel", "plist").value_or("");
}

// Merged on the first call and kept in the field, so later calls return the same object.
std::shared_ptr<QVBrushOverlayModel> QVEffectsViewController::defaultBrushOverlayModel() {
    if (!effectsOverlayModel_)
        effectsOverlayModel_ = directPaintingDefaultsMergedWithModelNamed("QVEffectsBrushOverlayDefaultModel");
    return effectsOverlayModel_;
}

// With no first brush item nothing is selected, and the screen keeps what the base class set up.
void QVEffectsViewController::selectDefaultBrush() {
    if (auto first = firstBrushItem()) selectBrushForItem(first);
}

void QVEffectsViewController::describe(pf::ClassDescription<QVEffectsViewController>& d) {
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVEffectsViewController>(session, navigationState);
        });
}
