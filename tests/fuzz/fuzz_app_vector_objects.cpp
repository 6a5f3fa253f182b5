// The vector-object screens (type, meme, shapes, decals) keep each added, replaced, copied or
// deleted object as an undo step and all their objects as a snapshot, the objects' models in their
// JSON form. Any stored step or snapshot must be refused with an error or give complete models;
// every model read is turned into a live object or refused by the loader with an error, and its
// JSON form reads back to the same form. No crash, assertion or exception.
//
// Input: one byte choosing a step (even) or a snapshot (odd), then the stored dictionary, either as
// the keyed archive the stores write (it starts with the archive's magic) or as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/undo/QVVGUndoBehavior.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/KeyedUnarchiver.h"

namespace {

pf::Result<pf::Value> storedValue(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view magic = "PFKA";
    if (bytes.size() >= magic.size() && std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) == magic)
        return pf::KeyedUnarchiver::unarchive(bytes);
    return pf::Json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void checkModel(const QVVGObjectModel& model, const QVVGObjectLoader& loader) {
    auto json = model.JSONValue();
    if (!json) std::abort();  // a model that was read can be written
    auto again = QVVGObjectModel::modelFromJSON(*json);
    if (!again) std::abort();
    auto jsonAgain = (*again)->JSONValue();
    if (!jsonAgain || *jsonAgain != *json) std::abort();
    (void)loader.vgObjectFromModel(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    QVVGRegisterUndoClasses();
    static const QVVGObjectLoader loader;
    auto stored = storedValue(std::span(data + 1, size - 1));
    if (!stored || !stored->asDictionary()) return 0;
    const pf::Dictionary& values = *stored->asDictionary();

    std::vector<std::shared_ptr<QVVGObjectModel>> models;
    if (data[0] % 2 == 0) {
        auto step = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(QVVGPlaybackStep::staticClass(), values);
        if (!step) return 0;
        auto vgStep = std::dynamic_pointer_cast<QVVGPlaybackStep>(*step);
        if (!vgStep) std::abort();
        if (QVVGPlaybackStep::typeHasModel(vgStep->type()) != (vgStep->model() != nullptr)) std::abort();
        (void)vgStep->playbackUndoDescription();
        (void)vgStep->playbackRedoDescription();
        if (vgStep->model()) models.push_back(vgStep->model());
        // What it stores reads back as the same step.
        auto again = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(QVVGPlaybackStep::staticClass(),
                                                                           vgStep->storedDictionary());
        if (!again) std::abort();
    } else {
        auto snapshot =
            qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(QVVGPlaybackSnapshot::staticClass(), values);
        if (!snapshot) return 0;
        auto vgSnapshot = std::dynamic_pointer_cast<QVVGPlaybackSnapshot>(*snapshot);
        if (!vgSnapshot) std::abort();
        models = vgSnapshot->objectModels();
    }
    for (const auto& model : models) {
        if (!model) std::abort();
        checkModel(*model, loader);
    }
    return 0;
}
