/*
 * Keeps the undo states of several named providers as single items on one undo stack. To save,
 * each live provider's part is flattened into one dictionary whose keys carry the provider's name.
 * To undo or redo, the next item is peeked at, providers supply targets for it, and the retrieved
 * item is split by name and handed back. Providers are held weakly, and those that have gone are
 * skipped.
 */
#include "app/storage/undo/QVUndoBehavior.h"

#include "MVKit/MVAssert.h"
#include "app/library/assets/QVFilePath.h"

// A failure to make the stack still returns a behavior, with the provider registered and the error
// set, so callers must check the error rather than the pointer. Without a stack, undoState then
// fails while redoState succeeds and does nothing.
std::shared_ptr<QVUndoBehavior> QVUndoBehavior::initWithUndoProvider(
    const std::shared_ptr<QVUndoBehaviorProvider>& provider, std::optional<pf::Error>& error) {
    auto behavior = std::make_shared<QVUndoBehavior>();
    behavior->registerUndoProvider(provider);
    auto stack =
        QVUndoStack::initWithPath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "FeatureUndoStack"),
                                  true, pf::Dictionary{{provider->undoProviderName(), pf::Value(pf::Dictionary{})}});
    if (!stack) {
        error = stack.error();
        return behavior;
    }
    behavior->undoStack_ = std::move(stack).value();
    behavior->undoStack_->setExcludeFromBackup(true);
    return behavior;
}

void QVUndoBehavior::registerUndoProvider(const std::shared_ptr<QVUndoBehaviorProvider>& provider) {
    MVParameterAssert(provider != nullptr, "provider");
    const std::string name = provider->undoProviderName();
    // The check is on the name, which is also the key prefix in stored items; two providers
    // sharing one would mix their entries.
    MVParameterAssert(!undoProviders_.count(name), "Cannot register the same undo provider twice");
    undoProviders_[name] = provider;
}

void QVUndoBehavior::enumerateProviders(const std::function<void(const std::string&, QVUndoBehaviorProvider&)>& block) {
    for (const auto& [name, weak] : undoProviders_)
        if (auto provider = weak.lock()) block(name, *provider);
}

bool QVUndoBehavior::isAtInitialState() {
    for (const auto& [name, weak] : undoProviders_)
        if (auto provider = weak.lock(); provider && !provider->undoProviderAtInitialState(*this)) return false;
    return true;
}

// A part "crop" holding "rect" becomes one entry keyed "crop", separator, "rect", while a value
// that is not a dictionary keeps its plain name. An empty part leaves no entry, so after a round
// trip its provider is told that the item is empty.
pf::Dictionary QVUndoBehavior::flattenProviderDictionary(const pf::Dictionary& parts) {
    pf::Dictionary merged;
    for (const auto& [name, value] : parts) {
        if (!value.isDictionary()) {
            merged.set(name, value);
            continue;
        }
        MVParameterAssert(name.string().find(separator) == std::string::npos, "Key cannot contain the string '%s'",
                          separator);
        for (const auto& [key, entry] : value.dictionary()) merged.set(name.string() + separator + key.string(), entry);
    }
    return merged;
}

std::map<std::string, pf::Dictionary> QVUndoBehavior::providerNameToItemsFromAggregatedItem(
    const pf::Dictionary& item) {
    std::map<std::string, pf::Dictionary> parts;
    for (const auto& [key, value] : item) {
        if (!key.isString()) continue;
        const std::string& text = key.string();
        const auto at = text.find(separator);
        // A key splits into a name and at most one remainder, so the keys inside a provider's part
        // must not contain the separator either.
        MVAssert(at == std::string::npos || text.find(separator, at + 1) == std::string::npos,
                 "keyComponents.count <= 2");
        // A key without a separator, such as the flatten flag, yields a part with an empty
        // dictionary under its whole name.
        auto& part = parts[text.substr(0, at)];
        if (at != std::string::npos) part.set(text.substr(at + 1), value);
    }
    return parts;
}

pf::Status QVUndoBehavior::pushState(bool forFlatten) {
    if (!undoStack_) return pf::Error("com.quarvel.Quarvel", 3, "The undo stack could not be made");
    pf::Dictionary parts;
    enumerateProviders([&](const std::string& name, QVUndoBehaviorProvider& provider) {
        if (auto part = provider.provideItemForUndoBehavior(*this)) parts.set(name, pf::Value(*part));
    });
    parts.set(forFlattenKey, forFlatten);
    return undoStack_->pushItem(flattenProviderDictionary(parts));
}

// Every live provider is asked, with no part when the item has none for it. Target keys get the
// same prefix as item keys, so the two correspond.
QVUndoStackTargets QVUndoBehavior::targetsFromProviders(const std::optional<pf::Dictionary>& item) {
    const auto parts = item ? providerNameToItemsFromAggregatedItem(*item) : std::map<std::string, pf::Dictionary>{};
    QVUndoStackTargets merged;
    enumerateProviders([&](const std::string& name, QVUndoBehaviorProvider& provider) {
        auto found = parts.find(name);
        const auto part = found == parts.end() ? std::nullopt : std::optional<pf::Dictionary>(found->second);
        for (auto& [key, target] : provider.targetsForUndoBehavior(*this, part))
            merged.emplace_back(name + separator + key, target);
    });
    return merged;
}

void QVUndoBehavior::reportItemToProviders(const pf::Dictionary& item) {
    const auto parts = providerNameToItemsFromAggregatedItem(item);
    for (const auto& [name, weak] : undoProviders_) {
        auto provider = weak.lock();
        if (!provider) continue;
        auto found = parts.find(name);
        if (found != parts.end())
            provider->undoBehaviorDidRetrieveItem(*this, found->second);
        else
            provider->undoBehaviorDidRetrieveEmptyItem(*this);
    }
}

pf::Status QVUndoBehavior::undoState() {
    if (!undoStack_) return pf::Error("com.quarvel.Quarvel", 3, "The undo stack could not be made");
    // The present state is pushed first so that a later redo can return to it. This is skipped
    // only when there is something to undo and all live providers are at their initial state. A
    // failed push ends the undo before anything is replaced.
    if (!(undoStack_->canUndo() && isAtInitialState()))
        if (auto pushed = pushState(false); !pushed) return pushed;
    // The peek has to follow the push, which changes what is on the stack.
    auto item = undoStack_->undoWithTargets(targetsFromProviders(undoStack_->peekUndoItemWithoutImages()));
    if (!item) return item.error();
    if (*item) reportItemToProviders(**item);
    return {};
}

pf::Status QVUndoBehavior::redoState() {
    if (!undoStack_ || !undoStack_->canRedo()) return {};
    auto item = undoStack_->redoWithTargets(targetsFromProviders(undoStack_->peekRedoItemWithoutImages()));
    if (!item) return item.error();
    if (!*item) return {};
    reportItemToProviders(**item);
    // Redoing onto the last item makes it the live state again. If it was not pushed for a flatten
    // it is dropped, since the next undo pushes the then current state itself; keeping it would
    // store that state twice. Flatten items stay.
    if (!(*item)->get(forFlattenKey).boolValue() && !undoStack_->canRedo()) undoStack_->popItem();
    return {};
}

void QVUndoBehavior::popItemsUntilCannotRedo() {
    if (undoStack_) undoStack_->popItemsUntilCannotRedo();
}
