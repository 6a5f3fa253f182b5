#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// One recorded in-feature edit. Steps reach disk only through their stored dictionary (images as
// files of their own, everything else kept in the entry), so the cost, the descriptions and all
// that the two predicates compare must be plain values: the engine asks them of steps read back
// without their images.
class QVPlaybackStep : public pf::Model {
    PF_CLASS(QVPlaybackStep, pf::Model)
public:
    PF_PROPERTY(double, cost, Cost, 0.0)
    PF_PROPERTY(std::optional<std::string>, redoDescription, RedoDescription)
    PF_PROPERTY(std::optional<std::string>, undoDescription, UndoDescription)

    // Asked of the step just before the current one: whether playing this step on the state after
    // `step` gives back the state after this step, so undo may play it alone.
    virtual bool shouldReplaceStepGoingBackward(const QVPlaybackStep& step) const;
    // Asked of a later step about an earlier one: whether playing this step makes playing `step`
    // unnecessary in a replay that would play both.
    virtual bool shouldReplaceStepGoingForward(const QVPlaybackStep& step) const;

    // What the stored entry keeps of the step (the model's fields unless a subclass flattens more).
    virtual pf::Dictionary storedDictionary() const;
    // Fills a step made by name from a stored dictionary.
    virtual pf::Status loadStoredDictionary(const pf::Dictionary& values);

    // The read accessors subclasses may answer differently from the stored fields.
    virtual double playbackCost() const { return cost(); }
    virtual std::optional<std::string> playbackUndoDescription() const { return undoDescription(); }
    virtual std::optional<std::string> playbackRedoDescription() const { return redoDescription(); }
};

// Loads every entry into the field of the same name (the model's own dictionary reading), then
// finishes the load; shared by steps and snapshots.
pf::Status qv_loadPlaybackFields(pf::Model& model, const pf::Dictionary& values);

// The model's fields that hold a value (absent values are left out of stored forms).
pf::Dictionary qv_playbackFieldsWithValues(const pf::Model& model);

// A new step or snapshot of `cls` (which must derive from `base`) filled from its stored form.
template <class T>
pf::Result<std::shared_ptr<T>> qv_playbackObjectWithStoredDictionary(const pf::Class& cls,
                                                                     const pf::Dictionary& values) {
    auto made = pf::Model::instantiate(cls);
    if (!made) return made.error();
    auto object = std::dynamic_pointer_cast<T>(std::move(made).value());
    if (!object) return pf::Error("com.quarvel.Quarvel", 5, "Stored class is of the wrong kind: " + cls.name());
    if (auto loaded = object->loadStoredDictionary(values); !loaded) return loaded.error();
    return object;
}
