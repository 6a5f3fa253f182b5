#pragma once

#include <memory>

class QVUserInteraction;
class QVUserInteractionProvider;

// Hears the canvas interactions of a provider (a painting behaviour), which calls its listeners
// directly, one after the other, on the main thread while it handles the touch.
class QVUserInteractionListener {
public:
    virtual ~QVUserInteractionListener() = default;
    virtual void handleUserInteraction(const QVUserInteraction& interaction, QVUserInteractionProvider& provider) = 0;
    virtual void didAttachToProvider(QVUserInteractionProvider&) {}
    virtual void didDetachFromProvider(QVUserInteractionProvider&) {}
};

class QVUserInteractionProvider {
public:
    virtual ~QVUserInteractionProvider() = default;
    virtual void attachListener(const std::shared_ptr<QVUserInteractionListener>& listener) = 0;
    virtual void detachListener(const std::shared_ptr<QVUserInteractionListener>& listener) = 0;
};
