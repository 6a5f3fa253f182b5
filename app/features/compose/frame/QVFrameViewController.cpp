/*
 * Connects the feature's items to the frame processor. Item handlers, reached by key through the
 * table in describe, check the item and the processor, write the new value into the processor and
 * then ask for a redraw. The processor holds the frame, pattern, turns, scale and colour; this
 * class keeps no copy of them, so handlers compare against the processor to see whether a pick
 * changes anything. Changing the pattern also resets its turns, scale and colour.
 */
#include "app/features/compose/frame/QVFrameViewController.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/storage/projects/QVSession.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "app/interaction/validation/QVFeatureContentTransformationValidator.h"
#include "platform/foundation/Bundle.h"

// Gives an empty path when the bundle has no such resource.
std::filesystem::path QVFrameViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVFrameFeatureModel", "plist").value_or("");
}

// The validator is built from the new processor, so the two must be replaced together; a validator
// left from an earlier processor would judge the wrong content.
std::shared_ptr<MVImageProcessor> QVFrameViewController::createImageProcessor() {
    auto processor =
        std::make_shared<QVFrameWithTransformProcessor>(imageProcessorInputTexture(), maskTexture(), featureTexture());
    setValidator(QVFeatureContentTransformationValidator::make(processor));
    return processor;
}

// Null when there is no processor yet or it is of another type, which is why the callers here test
// the result before using it.
std::shared_ptr<QVFrameWithTransformProcessor> QVFrameViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVFrameWithTransformProcessor>(imageProcessor());
}

std::shared_ptr<QVProcessorObjectsHandler> QVFrameViewController::photoObjectsHandler() const {
    auto processor = featureProcessor();
    return processor ? processor->objectsHandler() : nullptr;
}

void QVFrameViewController::resetPhotoTransformation() {
    if (auto processor = featureProcessor()) processor->resetImageTransformation();
}

void QVFrameViewController::setFrameColor(MVVector3 color) {
    if (auto processor = featureProcessor()) processor->setColor(color);
}

void QVFrameViewController::frameBundleNameItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    const std::string* name = selectable->value().asString();
    // Item values come from the shipped feature file; one that is no name changes nothing (the
    // processor refuses unknown names itself).
    if (!name) {
        MVLogError("The frame item %s names no frame (%s); nothing changes", item->keyPath().c_str(),
                   selectable->value().description().c_str());
        return;
    }
    // Picking the frame already in force costs no redraw.
    if (*name == processor->frameBundleName()) return;
    processor->setFrameBundleName(*name);
    setNeedsDisplayContent();
}

void QVFrameViewController::patternItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    // The name must be resolved before anything is written: without one, the current pattern and
    // its settings stay. Picking the same pattern again also stops here, so it does not wipe the
    // user's turns, scale and colour.
    const auto name = QVPatternModels::patternNameOfItemValue(selectable->value(), item->keyPath());
    if (!name || *name == processor->patternModelName()) return;
    processor->setPatternModelName(*name);
    // Must follow the name change, because the suggested colour read in the reset belongs to the
    // pattern then in force.
    resetPattern();
    setNeedsDisplayContent();
}

void QVFrameViewController::patternItemToggled(const std::shared_ptr<QVFeatureItem>&) {
    // Adds one to the stored count without wrapping it here; from 2, a toggle stores 3.
    if (auto processor = featureProcessor()) processor->setPatternRotations(processor->patternRotations() + 1);
    setNeedsDisplayContent();
}

void QVFrameViewController::patternItemReset(const std::shared_ptr<QVFeatureItem>&) {
    resetPattern();
    setNeedsDisplayContent();
}

// Overwrites a colour the user has chosen as well as the turns and scale. It asks for no redraw,
// so callers do that once after all their changes.
void QVFrameViewController::resetPattern() {
    auto processor = featureProcessor();
    if (!processor) return;
    processor->setPatternRotations(processor->defaultPatternRotations());
    processor->setPatternScalingFactor(processor->defaultPatternScalingFactor());
    processor->setColor(processor->suggestedPatternColor());
}

void QVFrameViewController::describe(pf::ClassDescription<QVFrameViewController>& d) {
    using C = QVFrameViewController;
    // An object that is no feature item becomes null here. The two selection handlers then return
    // at their own cast, before touching the item, and the toggle and reset handlers ignore it.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVFrameViewController>(session, navigationState);
        });
    d.handler("frameBundleNameItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.frameBundleNameItemSelected(item(o)); });
    d.handler("patternItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemSelected(item(o)); });
    d.handler("patternItemToggled:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemToggled(item(o)); });
    d.handler("patternItemReset:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemReset(item(o)); });
    describeFitHandlers(d);
}
