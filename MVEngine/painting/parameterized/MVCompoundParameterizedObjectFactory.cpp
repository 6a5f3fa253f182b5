/*
 * Transposes a window of key frames: it gathers each property's values across the frames and has
 * the primitive factory turn every such run into one function. The resulting map then passes the
 * checks of the compound object's constructor.
 */
#include "MVEngine/painting/parameterized/MVCompoundParameterizedObjectFactory.h"

#include "MVKit/MVAssert.h"

MVCompoundParameterizedObjectFactory::MVCompoundParameterizedObjectFactory(
    std::shared_ptr<const MVPrimitiveParameterizedObjectFactory> factory)
    : primitiveFactory_(std::move(factory)) {
    MVParameterAssert(primitiveFactory_ != nullptr);
}

std::shared_ptr<MVCompoundParameterizedObject>
MVCompoundParameterizedObjectFactory::parameterizedObjectFromInterpolatableObjects(const MVKeyFrames& objects) const {
    const std::size_t required = primitiveFactory_->numberOfRequiredValues();
    MVParameterAssert(objects.size() == required,
                      "Number of provided interpolatable objects (%lu) does not match number of required values (%lu)",
                      static_cast<unsigned long>(objects.size()), static_cast<unsigned long>(required));
    for (const auto& object : objects) MVParameterAssert(object != nullptr);
    MVPrimitiveMapping mapping;
    // The first frame alone decides the property names, and the other frames are asked for the
    // same ones. With the linear factory, frames whose x is 2 and 5 give the coefficients {3, 2}
    // under x, which is 3.5 at 0.5.
    for (const auto& name : objects.front()->propertiesToInterpolate()) {
        std::vector<double> values;
        values.reserve(objects.size());
        for (const auto& object : objects) values.push_back(object->valueOfInterpolatedProperty(name));
        mapping[name] = primitiveFactory_->primitiveParameterizedObjectsFromValues(values);
    }
    return MVCompoundParameterizedObject::withMapping(std::move(mapping));
}
