/*
 * Gives each effect its generator: the default constructor fetches one from the injector and
 * delegates to the checking one.
 */
#include "MVEngine/painting/MVBrushEffect.h"

#include "MVKit/MVAssert.h"
#include "platform/runtime/Injector.h"

MVBrushEffect::MVBrushEffect() : MVBrushEffect(pf::Injector::defaultInjector()->get<MVRandom>()) {}

MVBrushEffect::MVBrushEffect(std::shared_ptr<MVRandom> random) {
    MVParameterAssert(random != nullptr);
    setRandom(std::move(random));
}
