/*
 * Builds, checks and reads back the recorded form of a reshape gesture: one mode plus three
 * parallel arrays, where the entries at one index together describe one touch sample. A freshly
 * recorded step comes through initWithMode, which asserts equal lengths, while a step rebuilt from
 * storage comes through didLoad, which returns an error instead. A replay has to run
 * validationStatus first, since the index accessors check no bounds and do not report a wrong
 * type.
 */
#include "app/features/retouch/QVReshapePlaybackStep.h"

#include <cmath>
#include <string>

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"

std::shared_ptr<QVReshapeTransactionMetadata> QVReshapeTransactionMetadata::initWithDensity(double density,
                                                                                            double pressure,
                                                                                            double diameter) {
    auto metadata = std::make_shared<QVReshapeTransactionMetadata>();
    metadata->setDensity(density);
    metadata->setPressure(pressure);
    metadata->setDiameter(diameter);
    return metadata;
}

std::shared_ptr<QVReshapePlaybackStep> QVReshapePlaybackStep::initWithMode(QVReshapeMode mode, pf::Array metadata,
                                                                           pf::Array centers, pf::Array arguments) {
    MVParameterAssert(centers.size() == arguments.size(), "step.centers.count == step.arguments.count");
    MVParameterAssert(centers.size() == metadata.size(), "step.centers.count == step.metadata.count");
    auto step = std::make_shared<QVReshapePlaybackStep>();
    step->setMode(mode);
    step->setMetadata(std::move(metadata));
    step->setCenters(std::move(centers));
    step->setArguments(std::move(arguments));
    return step;
}

namespace {
pf::Error reshapeStepError(const std::string& message) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A stored reshape step is damaged: " + message);
}
}  // namespace

// The mode's name and the equal lengths are settled first, because the loop indexes all three
// arrays by the count of centres and the last message dereferences the name. A step with no
// samples passes.
pf::Status QVReshapePlaybackStep::validationStatus() const {
    if (!mode().name()) return reshapeStepError("unknown mode " + std::to_string(mode().value()));
    const std::size_t count = centers().size();
    if (arguments().size() != count || metadata().size() != count)
        return reshapeStepError("it holds " + std::to_string(count) + " centres, " +
                                std::to_string(arguments().size()) + " arguments and " +
                                std::to_string(metadata().size()) + " metadata entries");
    const std::uint64_t value = mode().value();
    for (std::size_t i = 0; i < count; ++i) {
        if (!centers()[i].structValue<pf::Point>())
            return reshapeStepError("centre " + std::to_string(i) + " is not a point");
        // The cast gives null for an object of another class. The range tests after it are negated
        // "inside" conditions, so that NaN, which fails these comparisons, is rejected too; a
        // diameter has no upper limit but must be finite.
        const auto entry = metadata()[i].objectAs<QVReshapeTransactionMetadata>();
        if (!entry) return reshapeStepError("metadata entry " + std::to_string(i) + " is not reshape metadata");
        // The processor's bounds of its base parameters.
        if (!(entry->density() >= 0 && entry->density() <= 1) || !(entry->pressure() >= 0 && entry->pressure() <= 1) ||
            !(entry->diameter() >= 0 && std::isfinite(entry->diameter())))
            return reshapeStepError("metadata entry " + std::to_string(i) + " is out of range");
        const pf::Value& argument = arguments()[i];
        // Bloat needs a number, restore the null marker and each remaining mode a boxed point. A
        // value of 1.05 thus fits bloat but fails under refine, where a replay would dereference a
        // missing point.
        const bool fits = value == QVReshapeModeBloat     ? argument.isNumber()
                          : value == QVReshapeModeRestore ? argument.isNull()
                                                          : argument.structValue<pf::Point>().has_value();
        if (!fits)
            return reshapeStepError("argument " + std::to_string(i) + " does not suit mode " + *mode().name());
    }
    return {};
}

pf::Status QVReshapePlaybackStep::didLoad() { return validationStatus(); }

// A value that is not a point reads as a default pf::Point; the index must be below miniStepCount.
pf::Point QVReshapePlaybackStep::centerAtIndex(std::size_t index) const {
    return centers()[index].structValue<pf::Point>().value_or(pf::Point{});
}

std::shared_ptr<QVReshapeTransactionMetadata> QVReshapePlaybackStep::metadataAtIndex(std::size_t index) const {
    return metadata()[index].objectAs<QVReshapeTransactionMetadata>();
}

std::shared_ptr<QVReshapePlaybackSnapshot> QVReshapePlaybackSnapshot::initWithMeshTexture(
    std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture, "texture");
    auto snapshot = std::make_shared<QVReshapePlaybackSnapshot>();
    snapshot->setMeshTexture(std::move(texture));
    return snapshot;
}

pf::Status QVReshapePlaybackSnapshot::didLoad() {
    if (!meshTexture())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A stored reshape snapshot has no mesh texture");
    return {};
}
