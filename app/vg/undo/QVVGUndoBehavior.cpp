/*
 * Records each add, replace, clone or delete of a vector object as a step, and later performs
 * recorded steps and snapshots on the screen again. Recording runs from the screen through the
 * vgObject methods into pushVGPlaybackStep and on to the engine; playback runs from playStep or
 * restoreSnapshot back to the delegate. A step makes its own edit again and has no inverse, so no
 * method here takes an edit back by itself. Stored steps and snapshots are checked for form when
 * they are read, while the corners of a model and the index of a step are checked only at
 * playback, against the screen as it then is.
 */
#include "app/vg/undo/QVVGUndoBehavior.h"

#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/playback/QVPlaybackEngineProtocol.h"
#include "app/vg/models/QVVGObjectModels.h"

namespace {

// Accepts null and answers false for it, so callers need no check of their own. It tests only that
// the three parts exist; whether the corners are usable is the separate question of
// qvPlaceOfModel.
bool qvIsCompleteObjectModel(const std::shared_ptr<QVVGObjectModel>& model) {
    return model && model->importModel() && model->propertiesModel() && model->spatialModel();
}

// Whether a complete model's place can hold an object (see QVQuadModel::validateCorners).
pf::Status qvPlaceOfModel(const QVVGObjectModel& model) {
    return QVQuadModel::validateCorners(model.spatialModel()->corners());
}

pf::Error qvStoredVGPlaybackError(const std::string& description) {
    return pf::Error("com.quarvel.Quarvel", 5, description);
}

// A stored model in its JSON form, read back complete or refused.
pf::Result<std::shared_ptr<QVVGObjectModel>> qvCompleteModelFromStoredValue(const pf::Value& value) {
    auto model = QVVGObjectModel::modelFromJSON(value);
    if (!model) return model.error();
    // Decoding can succeed for a model that lacks a part, so completeness is tested again here.
    // Without this, a later spatialModel()->corners() could go through a null pointer.
    if (!qvIsCompleteObjectModel(*model))
        return qvStoredVGPlaybackError("Stored vector-object model lacks its properties or its place");
    return *model;
}

}  // namespace

// Add has no case of its own: it shares the default branch, so a value outside the four types also
// gets the adding text.
std::string qv_defaultPlaybackDescription(QVVGPlaybackStepType type) {
    switch (type.value()) {
        case QVVGPlaybackStepTypeReplace:
            return qv_objectReplacement();
        case QVVGPlaybackStepTypeClone:
            return qv_objectCopying();
        case QVVGPlaybackStepTypeDelete:
            return qv_objectDeletion();
        default:
            return qv_objectAdding();
    }
}

std::shared_ptr<QVVGPlaybackInformation> QVVGPlaybackInformation::playbackInformationWithDescription(
    const std::string& description) {
    auto information = std::make_shared<QVVGPlaybackInformation>();
    // Only the undo text is wrapped; the redo text stays the bare action, so both come from the
    // one description passed in.
    information->setUndoDescription(qv_undoDescriptionForAction(description));
    information->setRedoDescription(description);
    return information;
}

std::shared_ptr<QVVGPlaybackInformation> QVVGPlaybackInformation::defaultPlaybackInformation(QVVGPlaybackStepType type) {
    return playbackInformationWithDescription(qv_defaultPlaybackDescription(type));
}

// --- Steps.

bool QVVGPlaybackStep::typeHasModel(QVVGPlaybackStepType type) {
    // The one rule for which types carry a model. The constructor, the reading of stored steps and
    // playback all ask it, so a new type with a model has to be entered here first.
    return type.value() == QVVGPlaybackStepTypeAdd || type.value() == QVVGPlaybackStepTypeReplace;
}

QVVGPlaybackStep::QVVGPlaybackStep(QVVGPlaybackStepType type, std::shared_ptr<QVVGObjectModel> model,
                                   std::uint64_t index, std::shared_ptr<QVVGPlaybackInformation> information)
    : type_(type), model_(std::move(model)), index_(index), information_(std::move(information)) {
    // Delete is the last of the declared types, so an upper bound is enough to cover them all.
    MVParameterAssert(type_.value() <= QVVGPlaybackStepTypeDelete, "type");
    const bool shouldHaveModel = typeHasModel(type_);
    // Model and type must agree both ways: a Replace without a model fails, and so does a Delete
    // with one.
    MVParameterAssert((model_ && shouldHaveModel) || (!model_ && !shouldHaveModel),
                      "(model && shouldHaveModel) || (!model && !shouldHaveModel)");
    MVParameterAssert(!model_ || qvIsCompleteObjectModel(model_), "model.propertiesModel && model.spatialModel");
    // Works from type_, which is already set by the initialiser list. After this line a
    // constructed step has texts; only a default-constructed one that has not been loaded can lack
    // them.
    if (!information_) information_ = QVVGPlaybackInformation::defaultPlaybackInformation(type_);
    // The same figure that playbackCost() returns; the two have to be changed together.
    setCost(0.05);
}

std::shared_ptr<QVVGPlaybackStep> QVVGPlaybackStep::cloneStep(std::uint64_t index, pf::Point offset,
                                                             std::shared_ptr<QVVGPlaybackInformation> information) {
    // Rejects NaN and infinities, which loadStoredDictionary would also refuse when the step is
    // read back.
    MVParameterAssert(std::isfinite(offset.x) && std::isfinite(offset.y), "offset");
    auto step = std::make_shared<QVVGPlaybackStep>(QVVGPlaybackStepType(QVVGPlaybackStepTypeClone), nullptr, index,
                                                   std::move(information));
    // The constructor takes no offset, so it is set afterwards. Clones built directly through the
    // constructor keep an empty cloneOffset_.
    step->cloneOffset_ = offset;
    return step;
}

namespace {

bool qvIsReplaceStepOfIndex(const QVPlaybackStep& step, std::uint64_t index) {
    // The cast yields null for a step of another class, so custom steps never match.
    const auto* vgStep = dynamic_cast<const QVVGPlaybackStep*>(&step);
    return vgStep && vgStep->type().value() == QVVGPlaybackStepTypeReplace && vgStep->index() == index;
}

}  // namespace

bool QVVGPlaybackStep::shouldReplaceStepGoingBackward(const QVPlaybackStep& step) const {
    // Both steps must be Replace with equal indexes: a Replace at 2 matches another Replace at 2,
    // but neither a Replace at 3 nor a Delete at 2. The models are not compared. The forward
    // direction applies the same test.
    return type_.value() == QVVGPlaybackStepTypeReplace && qvIsReplaceStepOfIndex(step, index_);
}

bool QVVGPlaybackStep::shouldReplaceStepGoingForward(const QVPlaybackStep& step) const {
    return type_.value() == QVVGPlaybackStepTypeReplace && qvIsReplaceStepOfIndex(step, index_);
}

std::optional<std::string> QVVGPlaybackStep::playbackUndoDescription() const {
    return information_ ? std::optional<std::string>(information_->undoDescription()) : std::nullopt;
}

std::optional<std::string> QVVGPlaybackStep::playbackRedoDescription() const {
    return information_ ? std::optional<std::string>(information_->redoDescription()) : std::nullopt;
}

pf::Dictionary QVVGPlaybackStep::storedDictionary() const {
    pf::Dictionary values;
    values.set("type", pf::Value(type_.value()));
    values.set("index", pf::Value(index_));
    if (model_) {
        auto json = model_->JSONValue();
        // A model that cannot be turned into JSON is left out without an error here. The Add or
        // Replace stored that way is then refused by loadStoredDictionary for lacking its model.
        if (json) values.set("model", *json);
    }
    // Both coordinates are written together or not at all, which is what the reading side insists
    // on.
    if (cloneOffset_) {
        values.set("offsetX", pf::Value(cloneOffset_->x));
        values.set("offsetY", pf::Value(cloneOffset_->y));
    }
    if (information_) {
        values.set("undoDescription", pf::Value(information_->undoDescription()));
        values.set("redoDescription", pf::Value(information_->redoDescription()));
    }
    return values;
}

// Reads everything into locals first and assigns the members only at the end, so a refused
// dictionary leaves the step as it was.
pf::Status QVVGPlaybackStep::loadStoredDictionary(const pf::Dictionary& values) {
    const pf::Value* type = values.find("type");
    // The sign is tested before uintValue() is used, so that a stored -1 is refused as negative
    // and is not judged by its unsigned reading. Booleans are excluded by name, so that true is
    // not taken for type 1.
    if (!type || !type->isInteger() || type->type() == pf::Value::Type::Bool ||
        (type->type() == pf::Value::Type::Int && type->intValue() < 0) ||
        type->uintValue() > QVVGPlaybackStepTypeDelete)
        return qvStoredVGPlaybackError("Stored vector step has no known type");
    const pf::Value* index = values.find("index");
    // Only the form of the index is checked here. Whether it addresses an object depends on the
    // screen at the time and is decided in playVGPlaybackStep.
    if (!index || !index->isInteger() || (index->type() == pf::Value::Type::Int && index->intValue() < 0))
        return qvStoredVGPlaybackError("Stored vector step has no index");
    const QVVGPlaybackStepType stepType(type->uintValue());
    const pf::Value* storedModel = values.find("model");
    std::shared_ptr<QVVGObjectModel> model;
    if (typeHasModel(stepType)) {
        if (!storedModel) return qvStoredVGPlaybackError("Stored vector step lacks the model of its object");
        auto read = qvCompleteModelFromStoredValue(*storedModel);
        if (!read) return read.error();
        model = *read;
    } else if (storedModel) {
        return qvStoredVGPlaybackError("Stored vector clone or delete step holds a model");
    }
    const pf::Value* offsetX = values.find("offsetX");
    const pf::Value* offsetY = values.find("offsetY");
    std::optional<pf::Point> offset;
    // One coordinate alone is enough to enter this branch, so a clone with offsetX but no offsetY
    // is refused and not treated as a clone without an offset. A clone with neither passes, and
    // its offset stays empty.
    if (offsetX || offsetY) {
        if (stepType.value() != QVVGPlaybackStepTypeClone)
            return qvStoredVGPlaybackError("Stored vector step other than a clone holds an offset");
        if (!offsetX || !offsetY || !offsetX->isNumber() || !offsetY->isNumber() ||
            !std::isfinite(offsetX->doubleValue()) || !std::isfinite(offsetY->doubleValue()))
            return qvStoredVGPlaybackError("Stored vector clone step has no valid offset");
        offset = pf::Point{offsetX->doubleValue(), offsetY->doubleValue()};
    }
    const pf::Value* undo = values.find("undoDescription");
    const pf::Value* redo = values.find("redoDescription");
    std::shared_ptr<QVVGPlaybackInformation> information;
    // The texts are taken only as a pair. If one is missing or is not a string, both are replaced
    // by the defaults of the type, and the step is still accepted.
    if (undo && redo && undo->asString() && redo->asString()) {
        information = std::make_shared<QVVGPlaybackInformation>();
        information->setUndoDescription(*undo->asString());
        information->setRedoDescription(*redo->asString());
    } else {
        information = QVVGPlaybackInformation::defaultPlaybackInformation(stepType);
    }
    // Nothing below can refuse the step any more. All five members are overwritten, so an offset
    // or model from an earlier state does not survive.
    type_ = stepType;
    index_ = index->uintValue();
    model_ = std::move(model);
    information_ = std::move(information);
    cloneOffset_ = offset;
    // The cost is not part of the stored dictionary, so it is set again here.
    setCost(0.05);
    return pf::Status();
}

// --- Snapshots.

pf::Dictionary QVVGPlaybackSnapshot::storedDictionary() const {
    pf::Array models;
    for (const auto& model : objectModels_) {
        // A missing or unconvertible model is written as a null entry and not skipped, so the
        // entries after it keep their positions; step indexes count objects by position.
        auto json = model ? model->JSONValue() : pf::Result<pf::Value>(qvStoredVGPlaybackError("no model"));
        models.push_back(json ? *json : pf::Value::null());
    }
    pf::Dictionary values;
    values.set("objectModels", pf::Value(std::move(models)));
    return values;
}

// All or nothing: the first bad entry ends the reading, and the models held before stay. An empty
// array is valid and gives a snapshot of no objects.
pf::Status QVVGPlaybackSnapshot::loadStoredDictionary(const pf::Dictionary& values) {
    const pf::Value* stored = values.find("objectModels");
    if (!stored || !stored->asArray()) return qvStoredVGPlaybackError("Stored vector snapshot has no object models");
    std::vector<std::shared_ptr<QVVGObjectModel>> models;
    for (const pf::Value& value : *stored->asArray()) {
        auto model = qvCompleteModelFromStoredValue(value);
        if (!model) return model.error();
        models.push_back(*model);
    }
    objectModels_ = std::move(models);
    return pf::Status();
}

// --- The behaviour.

void QVVGUndoBehaviorDelegate::playCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    MVLogError("Delegate does not implement method to handle custom step: %s",
               step ? step->objectClass().name().c_str() : "none");
}

void QVVGUndoBehavior::vgObjectAddedWithModel(const std::shared_ptr<QVVGObjectModel>& model,
                                              const std::shared_ptr<QVVGPlaybackInformation>& information) {
    // The 0 is a filler, since an Add addresses no existing object and playback leaves its index
    // unchecked.
    pushVGPlaybackStep(
        std::make_shared<QVVGPlaybackStep>(QVVGPlaybackStepType(QVVGPlaybackStepTypeAdd), model, 0, information));
}

void QVVGUndoBehavior::vgObjectReplacedAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObjectModel>& model,
                                               const std::shared_ptr<QVVGPlaybackInformation>& information) {
    pushVGPlaybackStep(std::make_shared<QVVGPlaybackStep>(QVVGPlaybackStepType(QVVGPlaybackStepTypeReplace), model,
                                                          index, information));
}

void QVVGUndoBehavior::vgObjectClonedAtIndex(std::uint64_t index,
                                             const std::shared_ptr<QVVGPlaybackInformation>& information,
                                             std::optional<pf::Point> offset) {
    // Without an offset the step is built directly, and playback then hands the screen an empty
    // offset.
    if (offset) {
        pushVGPlaybackStep(QVVGPlaybackStep::cloneStep(index, *offset, information));
        return;
    }
    pushVGPlaybackStep(std::make_shared<QVVGPlaybackStep>(QVVGPlaybackStepType(QVVGPlaybackStepTypeClone), nullptr,
                                                          index, information));
}

void QVVGUndoBehavior::vgObjectDeletedAtIndex(std::uint64_t index,
                                              const std::shared_ptr<QVVGPlaybackInformation>& information) {
    pushVGPlaybackStep(std::make_shared<QVVGPlaybackStep>(QVVGPlaybackStepType(QVVGPlaybackStepTypeDelete), nullptr,
                                                          index, information));
}

// Called once the screen has made its edit, so neither a missing engine nor a refused push undoes
// anything: the edit stands but is not recorded. Only the refused push is logged.
void QVVGUndoBehavior::pushVGPlaybackStep(const std::shared_ptr<QVVGPlaybackStep>& step) {
    const auto engine = playbackEngine();
    if (!engine) return;
    if (auto pushed = engine->pushStep(step, *this); !pushed)
        MVLogError("Could not push VG playback step: %s", pushed.error().description().c_str());
}

// A step pushed here that is not a QVVGPlaybackStep comes back through playStep to the delegate's
// playCustomStep.
void QVVGUndoBehavior::pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    const auto engine = playbackEngine();
    if (!engine) return;
    if (auto pushed = engine->pushStep(step, *this); !pushed)
        MVLogError("Could not push custom VG playback step: %s", pushed.error().description().c_str());
}

std::shared_ptr<QVPlaybackSnapshot> QVVGUndoBehavior::takeSnapshot() {
    const auto screen = delegate();
    // A delegate is a precondition here, whereas restoring and playing simply return without one.
    MVAssert(screen, "objectModels");
    // The snapshot keeps the very pointers the screen returns and does not copy the models.
    // Changing one of those models in place afterwards would change the snapshot too.
    return std::make_shared<QVVGPlaybackSnapshot>(screen->objectModels());
}

void QVVGUndoBehavior::restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) {
    const auto screen = delegate();
    if (!screen) return;
    // No snapshot is a valid request: the empty optional asks for the initial objects, which
    // differs from a snapshot with an empty list, meaning no objects at all.
    if (!snapshot) {
        screen->useObjectModels(std::nullopt);
        return;
    }
    const auto vgSnapshot = std::dynamic_pointer_cast<QVVGPlaybackSnapshot>(snapshot);
    if (!vgSnapshot) {
        MVLogError("Snapshot of class %s refused: not a vector-object snapshot", snapshot->objectClass().name().c_str());
        return;
    }
    // Every model is checked before the screen is touched. If the third of five fails, none is
    // applied and the screen keeps what it shows.
    for (const auto& model : vgSnapshot->objectModels()) {
        if (!qvIsCompleteObjectModel(model)) {
            MVLogError("Vector-object snapshot refused: an object model is incomplete");
            return;
        }
        if (auto place = qvPlaceOfModel(*model); !place) {
            MVLogError("Vector-object snapshot refused: %s", qv_errorCauseDescription(place.error()).c_str());
            return;
        }
    }
    screen->useObjectModels(vgSnapshot->objectModels());
}

void QVVGUndoBehavior::playStep(const std::shared_ptr<QVPlaybackStep>& step) {
    const auto screen = delegate();
    if (!screen || !step) return;
    // Vector steps are played here; a step of any other class goes to the delegate untouched and
    // without the checks below.
    if (const auto vgStep = std::dynamic_pointer_cast<QVVGPlaybackStep>(step)) {
        playVGPlaybackStep(*vgStep);
        return;
    }
    screen->playCustomStep(step);
}

void QVVGUndoBehavior::playVGPlaybackStep(const QVVGPlaybackStep& step) {
    const auto screen = delegate();
    if (!screen) return;
    const std::uint64_t type = step.type().value();
    // Completeness comes first because the place check reads the corners through spatialModel()
    // without a null test of its own.
    if (QVVGPlaybackStep::typeHasModel(step.type())) {
        if (!qvIsCompleteObjectModel(step.model())) {
            MVLogError("Vector step refused: it lacks the complete model of its object");
            return;
        }
        // The steps before and after it stay playable.
        if (auto place = qvPlaceOfModel(*step.model()); !place) {
            MVLogError("Vector step refused: %s", qv_errorCauseDescription(place.error()).c_str());
            return;
        }
    }
    // Add is exempt because it refers to no existing object, so it also works on an empty screen.
    // For the others the count is read afresh at each step, as earlier steps change it: with 3
    // objects, indexes 0 to 2 pass and 3 is refused; with none, every index is refused.
    if (type != QVVGPlaybackStepTypeAdd) {
        const std::size_t count = screen->objectModels().size();
        if (step.index() >= count) {
            MVLogError("Vector step refused: index %llu addresses none of %zu objects",
                       static_cast<unsigned long long>(step.index()), count);
            return;
        }
    }
    switch (type) {
        case QVVGPlaybackStepTypeAdd:
            screen->addVGObjectWithModel(step.model());
            break;
        case QVVGPlaybackStepTypeReplace:
            screen->replaceVGObjectAtIndex(step.index(), step.model());
            break;
        case QVVGPlaybackStepTypeClone:
            screen->cloneVGObjectAtIndex(step.index(), step.cloneOffset());
            // The offset is passed on as stored, empty or not; choosing a position for a copy
            // without one is left to the screen.
            break;
        case QVVGPlaybackStepTypeDelete:
            screen->deleteVGObjectAtIndex(step.index());
            break;
        default:
            MVLogError("Vector step refused: unknown type %llu", static_cast<unsigned long long>(type));
    }
}

void QVVGRegisterUndoClasses() {
    // A new step or snapshot class that the engine has to rebuild by name must be added to this
    // list.
    pf::registerClasses<QVVGPlaybackInformation, QVVGPlaybackStep, QVVGPlaybackSnapshot>();
}
