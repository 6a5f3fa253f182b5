/*
 * Supplies what the generic feature screen needs to become the clarity screen: the path of its
 * model and a processor over the base's input, mask and output textures. It adds no item handlers,
 * so describe registers only the initialiser.
 */
#include "app/features/tone/QVClarityViewController.h"

#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Bundle.h"

QVClarityViewController::QVClarityViewController(std::shared_ptr<QVSession> session,
                                                 std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVClarityViewController::modelPlistPath() const {
    // If the bundle lacks the plist, the caller receives an empty path.
    return pf::Bundle::main().pathForResource("QVClarityFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVClarityViewController::createImageProcessor() {
    return std::make_shared<QVClarityProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
}

std::shared_ptr<QVClarityProcessor> QVClarityViewController::featureProcessor() const {
    // Null when there is no image processor yet or it is of another class, so callers must test
    // the result.
    return std::dynamic_pointer_cast<QVClarityProcessor>(imageProcessor());
}

void QVClarityViewController::describe(pf::ClassDescription<QVClarityViewController>& d) {
    // The main screen makes feature screens by class name, with the session and the navigation
    // state to start from.
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVClarityViewController>(session, navigationState);
        });
}
