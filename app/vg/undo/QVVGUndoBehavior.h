#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVKit/MVEnum.h"
#include "app/storage/playback/QVPlaybackProvider.h"
#include "app/storage/playback/QVPlaybackSnapshot.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class QVVGObjectModel;

// The four structural edits of vector objects that are undo steps.
MV_ENUM(QVVGPlaybackStepType, QVVGPlaybackStepTypeAdd, QVVGPlaybackStepTypeReplace, QVVGPlaybackStepTypeClone,
        QVVGPlaybackStepTypeDelete);

// The localized action text of a step type ("Add object", "Replace object", "Copy object",
// "Delete object"; a clone uses the copying text).
std::string qv_defaultPlaybackDescription(QVVGPlaybackStepType type);

// The two texts shown for one step: its undo text is "Undo: %@" of the action, its redo text the
// action itself.
class QVVGPlaybackInformation : public pf::Model {
    PF_CLASS(QVVGPlaybackInformation, pf::Model)
public:
    PF_PROPERTY(std::string, undoDescription, UndoDescription)
    PF_PROPERTY(std::string, redoDescription, RedoDescription)
    static std::shared_ptr<QVVGPlaybackInformation> playbackInformationWithDescription(const std::string& description);
    static std::shared_ptr<QVVGPlaybackInformation> defaultPlaybackInformation(QVVGPlaybackStepType type);
};

// One add, replace, clone or delete of a vector object. Add and Replace hold the complete model of
// the object they put in place, Clone and Delete none; the index is the reporter's own (0 for Add).
// A Clone keeps the offset of the copy from its original in content pixels, as measured when the
// copy was first made, so that a replay puts it in the same place at any zoom; clones stored
// without one have none.
// Every step costs 0.05. A Replace makes another Replace of the same index unnecessary in both
// directions; nothing else replaces anything. Stored as plain values (the model as its JSON form)
// and checked when read back: a stored step of an unknown type, with a missing, incomplete or
// superfluous model or without an index is refused.
class QVVGPlaybackStep : public QVPlaybackStep {
    PF_CLASS(QVVGPlaybackStep, QVPlaybackStep)
public:
    QVVGPlaybackStep() = default;
    // A model exactly for Add and Replace, complete (parameter assertions); no information gives
    // the type's default texts.
    QVVGPlaybackStep(QVVGPlaybackStepType type, std::shared_ptr<QVVGObjectModel> model, std::uint64_t index,
                     std::shared_ptr<QVVGPlaybackInformation> information);
    // A Clone with its offset (parameter assertion for a finite offset).
    static std::shared_ptr<QVVGPlaybackStep> cloneStep(std::uint64_t index, pf::Point offset,
                                                       std::shared_ptr<QVVGPlaybackInformation> information);

    const QVVGPlaybackStepType& type() const { return type_; }
    const std::shared_ptr<QVVGObjectModel>& model() const { return model_; }
    std::uint64_t index() const { return index_; }
    const std::shared_ptr<QVVGPlaybackInformation>& playbackInformation() const { return information_; }
    const std::optional<pf::Point>& cloneOffset() const { return cloneOffset_; }

    bool shouldReplaceStepGoingBackward(const QVPlaybackStep& step) const override;
    bool shouldReplaceStepGoingForward(const QVPlaybackStep& step) const override;
    pf::Dictionary storedDictionary() const override;
    pf::Status loadStoredDictionary(const pf::Dictionary& values) override;
    double playbackCost() const override { return 0.05; }
    std::optional<std::string> playbackUndoDescription() const override;
    std::optional<std::string> playbackRedoDescription() const override;

    static bool typeHasModel(QVVGPlaybackStepType type);

private:
    QVVGPlaybackStepType type_{QVVGPlaybackStepTypeAdd};
    std::shared_ptr<QVVGObjectModel> model_;
    std::uint64_t index_ = 0;
    std::shared_ptr<QVVGPlaybackInformation> information_;
    std::optional<pf::Point> cloneOffset_;
};

// The complete models of all objects, in the reporter's order. Read back only when every entry is
// a complete vector-object model.
class QVVGPlaybackSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(QVVGPlaybackSnapshot, QVPlaybackSnapshot)
public:
    QVVGPlaybackSnapshot() = default;
    explicit QVVGPlaybackSnapshot(std::vector<std::shared_ptr<QVVGObjectModel>> objectModels)
        : objectModels_(std::move(objectModels)) {}
    const std::vector<std::shared_ptr<QVVGObjectModel>>& objectModels() const { return objectModels_; }
    pf::Dictionary storedDictionary() const override;
    pf::Status loadStoredDictionary(const pf::Dictionary& values) override;

private:
    std::vector<std::shared_ptr<QVVGObjectModel>> objectModels_;
};

// What a vector screen reports after it has made a structural edit; nothing gives default texts.
class QVVGObjectPlaybackActions {
public:
    virtual ~QVVGObjectPlaybackActions() = default;
    virtual void vgObjectAddedWithModel(const std::shared_ptr<QVVGObjectModel>& model,
                                        const std::shared_ptr<QVVGPlaybackInformation>& information) = 0;
    virtual void vgObjectReplacedAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObjectModel>& model,
                                         const std::shared_ptr<QVVGPlaybackInformation>& information) = 0;
    // The offset, when given, is the copy's from its original in content pixels.
    virtual void vgObjectClonedAtIndex(std::uint64_t index, const std::shared_ptr<QVVGPlaybackInformation>& information,
                                       std::optional<pf::Point> offset = std::nullopt) = 0;
    virtual void vgObjectDeletedAtIndex(std::uint64_t index,
                                        const std::shared_ptr<QVVGPlaybackInformation>& information) = 0;
};

// The edits the screen makes again when steps are replayed.
class QVVGObjectActions {
public:
    virtual ~QVVGObjectActions() = default;
    virtual void addVGObjectWithModel(const std::shared_ptr<QVVGObjectModel>& model) = 0;
    virtual void replaceVGObjectAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObjectModel>& model) = 0;
    // The offset the step kept; none for steps stored without one.
    virtual void cloneVGObjectAtIndex(std::uint64_t index, std::optional<pf::Point> offset) = 0;
    virtual void deleteVGObjectAtIndex(std::uint64_t index) = 0;
};

// The screen: its objects' models in the objects handler's order, and a way back to a list of
// models (nothing: the screen's initial objects, nothing selected).
class QVVGUndoBehaviorDelegate : public QVVGObjectActions {
public:
    virtual std::vector<std::shared_ptr<QVVGObjectModel>> objectModels() = 0;
    virtual void useObjectModels(const std::optional<std::vector<std::shared_ptr<QVVGObjectModel>>>& models) = 0;
    // Steps of other kinds pushed through the behaviour; without an override they are refused with
    // a logged error.
    virtual void playCustomStep(const std::shared_ptr<QVPlaybackStep>& step);
};

// Records the structural edits of the vector screens as steps of the in-feature undo engine and
// turns undo and redo back into calls on the screen. Stateless apart from its weak engine and
// delegate. What the engine hands back is checked before it reaches the screen: a snapshot of
// another class, a step without its complete model or with an index that addresses no object is
// refused with a logged error and nothing is played. Main thread only.
class QVVGUndoBehavior : public pf::Object, public QVUndoProvider, public QVVGObjectPlaybackActions {
    PF_CLASS(QVVGUndoBehavior, pf::Object)
public:
    void vgObjectAddedWithModel(const std::shared_ptr<QVVGObjectModel>& model,
                                const std::shared_ptr<QVVGPlaybackInformation>& information) override;
    void vgObjectReplacedAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObjectModel>& model,
                                 const std::shared_ptr<QVVGPlaybackInformation>& information) override;
    void vgObjectClonedAtIndex(std::uint64_t index, const std::shared_ptr<QVVGPlaybackInformation>& information,
                               std::optional<pf::Point> offset = std::nullopt) override;
    void vgObjectDeletedAtIndex(std::uint64_t index,
                                const std::shared_ptr<QVVGPlaybackInformation>& information) override;

    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override;
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override;
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    void pushVGPlaybackStep(const std::shared_ptr<QVVGPlaybackStep>& step);
    void playVGPlaybackStep(const QVVGPlaybackStep& step);
    std::string playbackProviderClassName() const override { return objectClass().name(); }

    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return engine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override { engine_ = engine; }
    std::shared_ptr<QVVGUndoBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVVGUndoBehaviorDelegate>& delegate) { delegate_ = delegate; }

private:
    std::weak_ptr<QVPlaybackEngineProtocol> engine_;
    std::weak_ptr<QVVGUndoBehaviorDelegate> delegate_;
};

// Registers the step and snapshot classes, so that the engine can rebuild them by name.
void QVVGRegisterUndoClasses();
