#include "app/features/tone/adjust/QVAdjustViewController.h"

#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Injector.h"

QVAdjustViewController::QVAdjustViewController(std::shared_ptr<QVSession> session,
                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVAdjustViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVAdjustFeatureModel", "plist").value_or("");
}

std::shared_ptr<MVImageProcessor> QVAdjustViewController::createImageProcessor() {
    return std::make_shared<QVAdjustProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
}

std::shared_ptr<QVAdjustProcessor> QVAdjustViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVAdjustProcessor>(imageProcessor());
}

void QVAdjustViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    createColorSamplingBehavior();
}

void QVAdjustViewController::createColorSamplingBehavior() {
    // The unadjusted photo: a sample reads the colour the white balance corrects.
    auto processor = featureProcessor();
    colorSamplingBehavior_ = QVColorSamplingBehavior::make(processor ? processor->processor()->inputTexture()
                                                                     : imageProcessorInputTexture());
    colorSamplingBehavior_->setDelegate(std::shared_ptr<QVColorSamplingBehaviorDelegate>(shared_from_this(), this));
}

void QVAdjustViewController::pickGraySelected() {
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(colorSamplingBehavior_);
}

void QVAdjustViewController::pickGrayDeselected() {
    if (interactionBehavior()) interactionBehavior()->setActiveBehavior(nullptr);
}

std::string QVAdjustViewController::pickGrayDescription() {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->featuresTable())["Adjust.Pick Gray"] : std::string("Adjust.Pick Gray");
}

void QVAdjustViewController::colorSamplingBehaviorColorSampleBegan(QVColorSamplingBehavior&) {
    if (processorUndoBehavior()) processorUndoBehavior()->beginTransactionWithUndoDescription(pickGrayDescription());
}

void QVAdjustViewController::colorSamplingBehaviorColorSampled(QVColorSamplingBehavior&, MVVector4 color,
                                                               pf::Point) {
    auto processor = featureProcessor();
    if (!processor) return;
    processor->adjustWhiteBalanceWithGrey({color.x, color.y, color.z});
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVAdjustViewController::colorSamplingBehaviorColorSampleEnded(QVColorSamplingBehavior&) {
    if (processorUndoBehavior()) processorUndoBehavior()->endTransactionWithRedoDescription(pickGrayDescription());
}

void QVAdjustViewController::describe(pf::ClassDescription<QVAdjustViewController>& d) {
    // The main screen makes feature screens by class name, with the session and the navigation
    // state to start from.
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVAdjustViewController>(session, navigationState);
        });
    d.handler("pickGraySelected", [](QVAdjustViewController& c) { c.pickGraySelected(); });
    d.handler("pickGrayDeselected", [](QVAdjustViewController& c) { c.pickGrayDeselected(); });
}
