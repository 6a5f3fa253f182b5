#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Uuid.h"
#include "platform/foundation/Value.h"

class QVStorageManager;

// The user record: the device's identifiers, the tracking flag, the store receipt, the locale and
// the installed versions. The same JSON goes to the stream and into the store.
struct QVUserID {
    std::optional<pf::Uuid> advertisingID;
    std::optional<pf::Uuid> identifierForVendor;
    bool advertisingTrackingEnabled = false;
    std::optional<pf::Data> purchaseReceipt;
    std::optional<std::string> country;
    std::optional<std::string> timezone;
    std::optional<std::string> languageUsed;
    std::optional<std::string> languagePreferred;
    std::optional<std::string> device;
    std::optional<std::string> iosVersion;
    std::optional<std::string> quarvelVersionShort;
    std::optional<std::string> quarvelVersion;
    std::optional<pf::Date> createdAt;
    std::optional<pf::Date> updatedAt;

    // A record of the device as it is now, created now and not yet updated.
    static QVUserID userID();
    // True when the two describe the same user, installation and setting, whatever their dates.
    bool isSimilarTo(const std::optional<QVUserID>& other) const;
    void markUpdated();

    // The contents of the store receipt file, or nothing when there is none.
    static std::optional<pf::Data> purchaseReceiptData();
    static std::filesystem::path purchaseReceiptPath();
    // The English name of the region of the environment's locale; the bare code when it has no
    // name; nothing without a region.
    static std::optional<std::string> currentCountry();
    static std::optional<std::string> countryName(const std::string& regionCode);
    // The identifier made once per installation and kept in the app folders; all zeros while the
    // user has opted out of tracking.
    static pf::Uuid advertisingIdentifier();

    pf::Dictionary JSONDictionary() const;
    static pf::Result<QVUserID> fromJSONDictionary(const pf::Dictionary& json);
    bool operator==(const QVUserID&) const = default;
};

// The push record: the user identifier and the device token's text.
struct QVPushID {
    std::optional<std::string> userID;
    std::optional<std::string> deviceToken;

    pf::Dictionary JSONDictionary() const;
    static pf::Result<QVPushID> fromJSONDictionary(const pf::Dictionary& json);
    bool operator==(const QVPushID&) const = default;
};

class QVUserIDManagerDelegate {
public:
    virtual ~QVUserIDManagerDelegate() = default;
    virtual void didProduceUserID(const QVUserID& userID) = 0;
    virtual void didProducePushID(const QVPushID& pushID) = 0;
};

// Keeps the user and push records: builds them, compares them with the stored ones and stores and
// reports new ones. Calls may come from several threads; the manager's lock covers them.
class QVUserIDManager {
public:
    // The store is taken from the default injector when none is given.
    explicit QVUserIDManager(std::shared_ptr<QVStorageManager> storage = nullptr);

    void setDelegate(std::weak_ptr<QVUserIDManagerDelegate> delegate);
    void updateUserID();
    void handleDeviceToken(const pf::Data& token);
    // The user identifier: the advertising identifier in upper-case UUID text; nothing when the
    // record has none.
    std::optional<std::string> mainID();
    std::optional<QVUserID> userID() const;

    // "<0a1b2c3d 4e5f...>": lower-case hexadecimal, groups of four bytes, in angle brackets.
    static std::string deviceTokenToString(const pf::Data& token);

private:
    std::optional<pf::Dictionary> loadDictionary(const std::string& key);

    std::shared_ptr<QVStorageManager> storage_;
    mutable std::recursive_mutex mutex_;
    std::weak_ptr<QVUserIDManagerDelegate> delegate_;
    std::optional<QVUserID> userID_;
};
