#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/storage/undo/QVUndoStack.h"
#include "platform/foundation/Result.h"

class QVUndoBehavior;

// One party of a shared undo stack: gives its part of each item and takes it back.
class QVUndoBehaviorProvider {
public:
    virtual ~QVUndoBehaviorProvider() = default;
    // The name the provider is told apart by; it must not hold "~".
    virtual std::string undoProviderName() const = 0;
    virtual bool undoProviderAtInitialState(QVUndoBehavior& behavior) = 0;
    // Nothing leaves the provider out of the item.
    virtual std::optional<pf::Dictionary> provideItemForUndoBehavior(QVUndoBehavior& behavior) = 0;
    // What the provider's images of the item about to be read are restored into.
    virtual QVUndoStackTargets targetsForUndoBehavior(QVUndoBehavior& behavior,
                                                      const std::optional<pf::Dictionary>& itemWithoutImages) = 0;
    virtual void undoBehaviorDidRetrieveItem(QVUndoBehavior& behavior, const pf::Dictionary& item) = 0;
    virtual void undoBehaviorDidRetrieveEmptyItem(QVUndoBehavior&) {}
};

// Several providers sharing one undo stack in Documents/"FeatureUndoStack" (removed with the
// stack, excluded from backup): each item merges every provider's part under "<name>~<key>",
// with "_ForFlatten" telling whether it was pushed for a flatten.
class QVUndoBehavior {
public:
    static constexpr const char* separator = "~";
    static constexpr const char* forFlattenKey = "_ForFlatten";

    // Without a stack when it could not be made; `error` then holds why.
    static std::shared_ptr<QVUndoBehavior> initWithUndoProvider(const std::shared_ptr<QVUndoBehaviorProvider>& provider,
                                                                std::optional<pf::Error>& error);

    // A second provider of the same name raises "Cannot register the same undo provider twice".
    void registerUndoProvider(const std::shared_ptr<QVUndoBehaviorProvider>& provider);
    bool isAtInitialState();
    pf::Status pushState(bool forFlatten);
    pf::Status undoState();
    pf::Status redoState();
    void popItemsUntilCannotRedo();

    const std::shared_ptr<QVUndoStack>& undoStack() const { return undoStack_; }
    bool canUndo() const { return undoStack_ && undoStack_->canUndo(); }
    bool canRedo() const { return undoStack_ && undoStack_->canRedo(); }
    std::uint64_t undoOperationsLeft() const { return undoStack_ ? undoStack_->undoOperationsLeft() : 0; }

    // The merged item of the providers' parts, and back.
    static pf::Dictionary flattenProviderDictionary(const pf::Dictionary& parts);
    static std::map<std::string, pf::Dictionary> providerNameToItemsFromAggregatedItem(const pf::Dictionary& item);

private:
    void enumerateProviders(const std::function<void(const std::string&, QVUndoBehaviorProvider&)>& block);
    QVUndoStackTargets targetsFromProviders(const std::optional<pf::Dictionary>& item);
    void reportItemToProviders(const pf::Dictionary& item);

    std::shared_ptr<QVUndoStack> undoStack_;
    std::map<std::string, std::weak_ptr<QVUndoBehaviorProvider>> undoProviders_;
};
