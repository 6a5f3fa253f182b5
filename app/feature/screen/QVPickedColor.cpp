/*
 * Writes a picked colour to the processor through the key path of the colour item it belongs to,
 * and reports where it went.
 */
#include "app/feature/screen/QVPickedColor.h"

#include "MVKit/MVLogger.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/localization/QVError.h"

std::optional<std::string> qv_setPickedColorOnProcessor(const QVFeatureViewController& screen, pf::Object* processor,
                                                        const pf::Value& color) {
    auto item = screen.selectedColorItem() ? screen.selectedColorItem() : screen.activeColorItem();
    if (!item || !processor) return std::nullopt;
    // This reference points into the item, which the local variable keeps hold of during the
    // write.
    const auto& keyPath = item->targetObjectValueKeyPath();
    if (!keyPath || keyPath->empty()) return std::nullopt;
    if (auto status = processor->setValueForKeyPath(color, *keyPath); !status.ok()) {
        // A screen without a model logs an empty key.
        MVLogError("%s: colour for %s refused: %s", screen.model() ? screen.model()->key().c_str() : "",
                   keyPath->c_str(), qv_errorCauseDescription(status.error()).c_str());
        return std::nullopt;
    }
    return *keyPath;
}
