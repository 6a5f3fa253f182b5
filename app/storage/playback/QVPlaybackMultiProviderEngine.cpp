/*
 * Lets several providers share one undo history by standing between them and a single-provider
 * engine as that engine's only provider and its delegate. A pushed step is wrapped with its
 * provider's name, and that name later routes verification and playing back to the right provider.
 * Snapshots work the same way: one combined snapshot holds the providers' own, keyed by name.
 * Providers must therefore be registered before they push, and keep the same name for as long as
 * their steps are in the history.
 */
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/playback/QVPlaybackMultiProviderSnapshot.h"
#include "app/storage/playback/QVPlaybackMultiProviderStep.h"

void QVPlaybackMultiProviderEngine::describe(pf::ClassDescription<QVPlaybackMultiProviderEngine>& d) {
    d.property("canUndo", &QVPlaybackMultiProviderEngine::canUndo)
        .property("canRedo", &QVPlaybackMultiProviderEngine::canRedo)
        .property("maxStepIndex", &QVPlaybackMultiProviderEngine::maxStepIndex)
        .property("lastStepIndex", &QVPlaybackMultiProviderEngine::lastStepIndex)
        .property("nextStepIndex", &QVPlaybackMultiProviderEngine::nextStepIndex);
}

pf::Result<std::shared_ptr<QVPlaybackMultiProviderEngine>> QVPlaybackMultiProviderEngine::initWithPath(
    std::shared_ptr<QVFilePath> path, bool cleanAfterUse, bool excludeFromBackup) {
    auto inner = QVPlaybackEngine::initWithPath(std::move(path), cleanAfterUse, excludeFromBackup);
    // The inner engine's error is passed on unchanged, before any outer engine exists.
    if (!inner) return inner.error();
    auto engine = std::make_shared<QVPlaybackMultiProviderEngine>();
    engine->playbackEngine_ = std::move(inner).value();
    // The inner engine keeps its provider and delegate as weak pointers, so this engine owning it
    // makes no ownership cycle.
    engine->playbackEngine_->setProvider(engine);
    engine->playbackEngine_->setDelegate(engine);
    return engine;
}

// Nests one change notification per key described above and runs the change once, in the
// innermost, so that all five keys cover the same change. A key added to the description and
// derived from the history needs a level here too.
template <class F>
void QVPlaybackMultiProviderEngine::changeHistory(F&& change) {
    changeValue("canUndo", [&] {
        changeValue("canRedo", [&] {
            changeValue("maxStepIndex", [&] {
                changeValue("lastStepIndex", [&] { changeValue("nextStepIndex", std::forward<F>(change)); });
            });
        });
    });
}

// The provider's own name wins, and its class name is the fallback. Two unnamed providers of one
// class thus get the same name, and registering the second trips the assertion in
// registerProvider.
std::string QVPlaybackMultiProviderEngine::nameForProvider(const QVPlaybackProvider& provider) const {
    if (auto name = provider.playbackProviderName()) {
        MVParameterAssert(!name->empty(), "Playback provider must provide a name.");
        return *name;
    }
    return provider.playbackProviderClassName();
}

void QVPlaybackMultiProviderEngine::registerProvider(const std::shared_ptr<QVPlaybackProvider>& provider) {
    MVParameterAssert(provider);
    const std::string name = nameForProvider(*provider);
    // An entry whose provider has gone still occupies its name until it is unregistered.
    MVParameterAssert(!providers_.count(name), "Cannot register the same undo provider twice");
    providers_[name] = provider;
}

void QVPlaybackMultiProviderEngine::unregisterProvider(const QVPlaybackProvider& provider) {
    // Erases by name, not by identity; an unknown name is ignored. Steps already pushed under the
    // name stay in the history, and verifyStep refuses them until a provider is registered under
    // it again.
    providers_.erase(nameForProvider(provider));
}

void QVPlaybackMultiProviderEngine::enumerateProviders(
    const std::function<void(const std::string&, const std::shared_ptr<QVPlaybackProvider>&, bool&)>& block) const {
    if (!block) return;
    bool stop = false;
    for (const auto& [name, weak] : providers_) {
        // The block gets null for a provider that has gone. It must not unregister the provider it
        // is shown, as that would erase the entry this loop stands on.
        block(name, weak.lock(), stop);
        if (stop) break;
    }
}

void QVPlaybackMultiProviderEngine::reset() {
    // Only the history is cleared; the registered providers stay.
    changeHistory([&] { playbackEngine_->reset(); });
}

pf::Status QVPlaybackMultiProviderEngine::undo() {
    pf::Status result;
    // changeHistory returns nothing, so the status is carried out through the captured local.
    changeHistory([&] { result = playbackEngine_->undo(); });
    return result;
}

pf::Status QVPlaybackMultiProviderEngine::redo() {
    pf::Status result;
    changeHistory([&] { result = playbackEngine_->redo(); });
    return result;
}

pf::Status QVPlaybackMultiProviderEngine::pushStep(const std::shared_ptr<QVPlaybackStep>& step,
                                                   QVPlaybackProvider& provider) {
    const std::string name = nameForProvider(provider);
    MVParameterAssert(providers_.count(name), "Provider must be a registered provider");
    auto wrapper = QVPlaybackMultiProviderStep::initWithStep(step, name);
    pf::Status result;
    // The inner engine accepts steps only from its own provider, so this engine passes itself; the
    // real provider survives as the name in the wrapper.
    changeHistory([&] { result = playbackEngine_->pushStep(wrapper, *this); });
    return result;
}

std::shared_ptr<QVPlaybackSnapshot> QVPlaybackMultiProviderEngine::takeSnapshot() {
    QVPlaybackMultiProviderSnapshot::Snapshots snapshots;
    // Providers that have gone or return no snapshot get no entry.
    for (const auto& [name, weak] : providers_)
        if (auto provider = weak.lock())
            if (auto snapshot = provider->takeSnapshot()) snapshots[name] = std::move(snapshot);
    return QVPlaybackMultiProviderSnapshot::initWithSnapshots(std::move(snapshots));
}

// A null snapshot is handed on as null to every live provider.
void QVPlaybackMultiProviderEngine::restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) {
    const QVPlaybackMultiProviderSnapshot* wrapper = nullptr;
    if (snapshot) {
        wrapper = dynamic_cast<const QVPlaybackMultiProviderSnapshot*>(snapshot.get());
        MVParameterAssert(wrapper);
        MVAssert(wrapper->snapshots().size() == registeredProvidersCount(),
                 "Number of snapshots should match the number of providers");
    }
    for (const auto& [name, weak] : providers_) {
        auto provider = weak.lock();
        if (!provider) continue;
        std::shared_ptr<QVPlaybackSnapshot> own;
        // A name without an entry leaves the provider's own snapshot null.
        if (wrapper)
            if (auto found = wrapper->snapshots().find(name); found != wrapper->snapshots().end()) own = found->second;
        provider->restoreSnapshot(own);
    }
}

void QVPlaybackMultiProviderEngine::playStep(const std::shared_ptr<QVPlaybackStep>& step) {
    auto wrapper = std::dynamic_pointer_cast<QVPlaybackMultiProviderStep>(step);
    MVParameterAssert(wrapper);
    auto found = providers_.find(wrapper->providerName());
    auto provider = found == providers_.end() ? nullptr : found->second.lock();
    // Asserts where verifyStep returns an error, because a step is expected to have been verified
    // before it is played.
    MVAssert(provider, "Invalid provider for playing step");
    provider->playStep(wrapper->step());
}

pf::Status QVPlaybackMultiProviderEngine::verifyStep(const std::shared_ptr<QVPlaybackStep>& step) {
    auto wrapper = std::dynamic_pointer_cast<QVPlaybackMultiProviderStep>(step);
    // A null step also fails the cast and ends here.
    if (!wrapper) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A playback step has no provider name");
    auto found = providers_.find(wrapper->providerName());
    // An unknown name and a provider that has gone both give null, and so the same error.
    auto provider = found == providers_.end() ? nullptr : found->second.lock();
    if (!provider)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         "No playback provider named \"" + wrapper->providerName() + "\" plays this step");
    return provider->verifyStep(wrapper->step());
}

void QVPlaybackMultiProviderEngine::playbackEngineWillUndoWithDescription(
    QVPlaybackEngineProtocol&, const std::optional<std::string>& description) {
    // The delegate is given this engine instead of the inner one, which it has no knowledge of;
    // the other callbacks do the same.
    if (auto d = delegate()) d->playbackEngineWillUndoWithDescription(*this, description);
}

void QVPlaybackMultiProviderEngine::playbackEngineWillRedoWithDescription(
    QVPlaybackEngineProtocol&, const std::optional<std::string>& description) {
    if (auto d = delegate()) d->playbackEngineWillRedoWithDescription(*this, description);
}

void QVPlaybackMultiProviderEngine::playbackEngineDidUndoWithDescription(
    QVPlaybackEngineProtocol&, const std::optional<std::string>& description) {
    if (auto d = delegate()) d->playbackEngineDidUndoWithDescription(*this, description);
}

void QVPlaybackMultiProviderEngine::playbackEngineDidRedoWithDescription(
    QVPlaybackEngineProtocol&, const std::optional<std::string>& description) {
    if (auto d = delegate()) d->playbackEngineDidRedoWithDescription(*this, description);
}

void QVPlaybackMultiProviderEngine::playbackEngineDidReachInconsistentState(QVPlaybackEngineProtocol&) {
    if (auto d = delegate()) d->playbackEngineDidReachInconsistentState(*this);
}
