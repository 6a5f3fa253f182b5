// A feature's own items (the user's presets and collections) are kept under a key of the key/value
// store and read back into the feature's collection when its screen opens. Any stored bytes must
// give items the collection takes, or an error for the screen; items that are damaged or repeat a
// key are left out. No crash, assertion or exception.
//
// Input: the stored value's bytes, as the store keeps them (a keyed archive).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/projects/QVFeatureModelStorageProvider.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/KeyedUnarchiver.h"

namespace {

constexpr const char* Key = "Presets.UserCollections.QVFuzzFeatureModel.User";

// A store holding one value, decoded from its bytes on every read as the database's store does.
class OneValueStore : public QVStorageManager {
public:
    std::span<const std::uint8_t> bytes;

    bool keyExists(const std::string& key) override { return key == Key; }
    std::vector<std::string> keysWithPrefix(const std::string&) override { return {Key}; }
    pf::Value objectForKeyedSubscript(const std::string& key) override {
        auto value = objectForKeyWithError(key);
        return value ? *value : pf::Value();
    }
    pf::Result<pf::Value> objectForKeyWithError(const std::string& key) override {
        if (key != Key) return pf::Value();
        return pf::KeyedUnarchiver::unarchive(bytes);
    }
    pf::Array objectsForKeyedSubscripts(const std::vector<std::string>& keys) override {
        pf::Array values;
        for (const auto& key : keys) values.push_back(objectForKeyedSubscript(key));
        return values;
    }
    // What the collection writes back is not kept: the stored bytes stay the fuzzer's.
    pf::Status setObject(const pf::Value&, const std::string&) override { return {}; }
    pf::Status setObjectsForKeyedSubscripts(const pf::Dictionary&) override { return {}; }
    pf::Status removeObjectForKey(const std::string&) override { return {}; }
    bool transaction(const std::function<bool(QVStorageManager&)>& transaction,
                     const std::function<void(const pf::Error&)>&) override {
        return transaction(*this);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QVFeatureRegisterClasses();
    auto store = std::make_shared<OneValueStore>();
    store->bytes = std::span(data, size);
    auto feature = QVFeature::featureFromDictionary(
        *pf::Json::parse(R"({"key": "QVFuzzFeatureModel", "categories": [{"key": "User"}]})"), "Fuzz.plist");
    if (!feature) std::abort();
    auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>((*feature)->itemForKeyPath("User"));
    if (!collection) std::abort();

    auto provider = QVFeatureModelStorageProvider::providerWithStorageKey(Key, std::nullopt, {"presentableValue"});
    provider->setStorage(store, pf::NotificationCenter::make());
    bool failed = false;
    provider->attachToItemCollection(collection, [&](const pf::Error&) { failed = true; });
    auto loaded = provider->loadItems();
    if (loaded.ok() == failed) std::abort();  // an error reaches the screen exactly when nothing loads
    // What the collection holds has no damaged item and no key twice.
    std::set<std::string> keys;
    for (const auto& item : collection->items()) {
        if (item->storedStateProblem()) std::abort();
        if (!keys.insert(item->key()).second) std::abort();
        (void)item->dictionaryValue();
    }
    return 0;
}
