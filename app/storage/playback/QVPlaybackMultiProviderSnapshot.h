#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/storage/playback/QVPlaybackSnapshot.h"

// The snapshots of every provider of a multi-provider engine, by provider name. Stored flat: each
// provider's entries under "<name>$<key>", and its snapshot's class under "<name>$class".
class QVPlaybackMultiProviderSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(QVPlaybackMultiProviderSnapshot, QVPlaybackSnapshot)
public:
    using Snapshots = std::map<std::string, std::shared_ptr<QVPlaybackSnapshot>>;
    static constexpr const char* separator = "$";

    QVPlaybackMultiProviderSnapshot() = default;
    // An empty map is an invalid-argument assertion.
    static std::shared_ptr<QVPlaybackMultiProviderSnapshot> initWithSnapshots(Snapshots snapshots);

    const Snapshots& snapshots() const { return snapshots_; }
    static std::string flatKeyForProviderName(const std::string& name, const std::string& key);

    // A provider name holding the separator is an internal-inconsistency assertion.
    pf::Dictionary storedDictionary() const override;
    // A key that does not split in two is an invalid-argument assertion; a class that is no
    // snapshot is code 5 naming it. Nothing partial is kept on failure.
    pf::Status loadStoredDictionary(const pf::Dictionary& values) override;
    // The fence of the provider snapshot that knows the texture.
    std::shared_ptr<MVGLSync> fenceBehindWritesOf(const MVTexture& texture) const override;

private:
    Snapshots snapshots_;
};
