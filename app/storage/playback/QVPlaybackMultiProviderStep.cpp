/*
 * Ties a step to its provider's name and passes the step's questions on to it. Storing puts the
 * name, the inner step's class and the inner step's entries on one level; loading finds the class
 * in the registry, removes the two wrapper entries and builds the inner step from the rest. A
 * default-made wrapper holds no inner step, so it has to be loaded before its other methods are
 * used.
 */
#include "app/storage/playback/QVPlaybackMultiProviderStep.h"

#include "MVKit/MVAssert.h"
#include "app/storage/playback/QVPlaybackStorageFolderManager.h"
#include "platform/runtime/ClassRegistry.h"

std::shared_ptr<QVPlaybackMultiProviderStep> QVPlaybackMultiProviderStep::initWithStep(
    std::shared_ptr<QVPlaybackStep> step, std::string providerName) {
    MVParameterAssert(step);
    MVParameterAssert(!providerName.empty());
    auto wrapper = std::make_shared<QVPlaybackMultiProviderStep>();
    wrapper->step_ = std::move(step);
    wrapper->providerName_ = std::move(providerName);
    return wrapper;
}

namespace {
// Both replacement questions unwrap the other step here, so that inner steps are compared with
// inner steps and not with a wrapper.
const QVPlaybackMultiProviderStep& qvMultiProviderStepFrom(const QVPlaybackStep& step) {
    const auto* wrapper = dynamic_cast<const QVPlaybackMultiProviderStep*>(&step);
    MVParameterAssert(wrapper);
    return *wrapper;
}
}  // namespace

bool QVPlaybackMultiProviderStep::shouldReplaceStepGoingBackward(const QVPlaybackStep& step) const {
    return step_->shouldReplaceStepGoingBackward(*qvMultiProviderStepFrom(step).step());
}

bool QVPlaybackMultiProviderStep::shouldReplaceStepGoingForward(const QVPlaybackStep& step) const {
    return step_->shouldReplaceStepGoingForward(*qvMultiProviderStepFrom(step).step());
}

pf::Dictionary QVPlaybackMultiProviderStep::storedDictionary() const {
    pf::Dictionary flat;
    flat.set("providerName", providerName_);
    flat.set("class", step_->objectClass().name());
    // The inner entries get no prefix, so "class" and "providerName" are names reserved for the
    // wrapper.
    for (const auto& [key, value] : step_->storedDictionary()) flat.set(key, value);
    return flat;
}

pf::Status QVPlaybackMultiProviderStep::loadStoredDictionary(const pf::Dictionary& values) {
    const std::string* name = values.get("providerName").asString();
    if (!name) return qv_playbackInvalidDataError(pf::Value("providerName"));
    const pf::Value& className = values.get("class");
    const pf::Class* cls = className.asString() ? pf::ClassRegistry::find(className.string()) : nullptr;
    if (!cls || !cls->isSubclassOf(QVPlaybackStep::staticClass()))
        return qv_playbackInvalidDataError(className.isString() ? className : pf::Value::null());
    // A copy, because the caller's dictionary is const and the inner step must not see the
    // wrapper's two entries.
    pf::Dictionary inner = values;
    inner.remove("class");
    inner.remove("providerName");
    auto step = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(*cls, inner);
    if (!step) return step.error();
    // Name and step change together, after the last check that can fail.
    providerName_ = *name;
    step_ = std::move(step).value();
    return {};
}
