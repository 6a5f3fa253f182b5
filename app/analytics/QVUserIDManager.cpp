/*
 * Gathers a record of the device, its identifiers and the application, and keeps it and the push
 * token's record in the store. Both updates follow one pattern: build a new record, compare it
 * with the stored one, and on a difference store it and tell the delegate. One mutex guards the
 * cached record and the delegate. It is not recursive, so the delegate is called, and mainID is
 * entered, with it released.
 */
#include "app/analytics/QVUserIDManager.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVLocaleLanguage.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"
#include "platform/runtime/Injector.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"

namespace {

// Failures to read either record share this one error code; the text alone tells them apart.
pf::Error userRecordError(const std::string& what) {
    return pf::foundationError(pf::FoundationErrorCode::JsonUnsupportedValue, what);
}

// The region of the environment's locale: the first set of LC_ALL, LC_MESSAGES and LANG.
std::optional<std::string> environmentRegion() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (!value || !*value) continue;
        auto code = pf::Locale::languageCode(value);
        // The first non-empty variable decides. If no language code can be made from it, the
        // search ends here and the later variables are not consulted.
        if (!code) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::forLanguageTag(*code, status);
        if (U_FAILURE(status)) return std::nullopt;
        std::string region = locale.getCountry();
        // A tag without a region, such as "de", also ends in no result, even if a later variable
        // names one.
        if (region.empty()) return std::nullopt;
        return region;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> QVUserID::countryName(const std::string& regionCode) {
    icu::UnicodeString name;
    // The name is asked for in US English whatever the user's language, so "DE" gives "Germany"
    // and a change of interface language does not make the record look different. If ICU returns
    // no text, the code itself is used.
    icu::Locale("", regionCode.c_str()).getDisplayCountry(icu::Locale("en", "US"), name);
    std::string text;
    name.toUTF8String(text);
    if (text.empty()) return regionCode;
    return text;
}

std::optional<std::string> QVUserID::currentCountry() {
    auto region = environmentRegion();
    if (!region) return std::nullopt;
    return countryName(*region);
}

std::filesystem::path QVUserID::purchaseReceiptPath() {
    return pf::AppFolders::applicationSupportDirectory() / "StoreKit" / "receipt";
}

std::optional<pf::Data> QVUserID::purchaseReceiptData() {
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing. A missing and
    // an unreadable receipt look the same to the caller, and neither is logged.
    if (!std::filesystem::is_regular_file(purchaseReceiptPath(), ec)) return std::nullopt;
    auto data = pf::FileIO::read(purchaseReceiptPath());
    if (!data) return std::nullopt;
    return std::move(data).value();
}

pf::Uuid QVUserID::advertisingIdentifier() {
    // With tracking disabled the file is neither read nor written, so an identifier kept earlier
    // is used again once tracking is enabled.
    if (!pf::AnalyticsSink::trackingEnabled()) return *pf::Uuid::fromString("00000000-0000-0000-0000-000000000000");
    // Shared by all callers in the process: without it, two first calls could both find no file
    // and return different identifiers.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto path = pf::AppFolders::applicationSupportDirectory() / "Analytics" / "AdvertisingIdentifier";
    if (auto stored = pf::FileIO::read(path)) {
        // Trailing spaces and newlines are cut before parsing. Text that still does not parse
        // falls through, and a new identifier overwrites it.
        std::string text(stored->begin(), stored->end());
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (auto uuid = pf::Uuid::fromString(text)) return *uuid;
    }
    pf::Uuid identifier;
    std::error_code ec;
    // create_directories also returns false when the folder already exists, so the error code must
    // be tested too. If the folder or the file cannot be written, the identifier is still
    // returned, but the next call will not find it and makes another.
    if (!std::filesystem::create_directories(path.parent_path(), ec) && ec)
        QVLogWriteFailure("Could not keep the advertising identifier: its folder %s cannot be made: %s",
                          path.parent_path().c_str(), ec.message().c_str());
    else if (auto written = pf::FileIO::writeAtomically(path, identifier.string()); !written)
        QVLogWriteFailure("Could not keep the advertising identifier: %s", qv_errorCauseDescription(written.error()).c_str());
    return identifier;
}

// Takes a new snapshot on each call. createdAt is the time of this snapshot, and updatedAt stays
// unset until markUpdated.
QVUserID QVUserID::userID() {
    QVUserID record;
    record.advertisingID = advertisingIdentifier();
    auto device = pf::Device::currentDevice();
    // Text that is not a valid UUID leaves the field unset instead of failing the whole record.
    record.identifierForVendor = pf::Uuid::fromString(device->identifierForVendor());
    record.advertisingTrackingEnabled = pf::AnalyticsSink::trackingEnabled();
    record.purchaseReceipt = purchaseReceiptData();
    record.country = currentCountry();
    record.timezone = pf::TimeZone::localTimeZone()->name();
    record.languageUsed = mv_currentAppLanguage();
    record.languagePreferred = mv_preferredLanguage();
    record.device = mv_deviceKindString(*device);
    record.iosVersion = device->systemVersion();
    record.quarvelVersionShort = QVAppDelegate::kApplicationVersion;
    record.quarvelVersion = QVAppDelegate::kApplicationVersion;
    record.createdAt = pf::Date::now();
    return record;
}

// Compares everything except createdAt and updatedAt: snapshots taken at 10:00 and 10:05 on an
// unchanged device are similar, although not equal. A field added to the record must be added here
// as well, or a change in it alone is neither stored nor reported. No other record means not
// similar, which makes the first run store one.
bool QVUserID::isSimilarTo(const std::optional<QVUserID>& other) const {
    if (!other) return false;
    if (*this == *other) return true;
    return advertisingID == other->advertisingID && identifierForVendor == other->identifierForVendor &&
           advertisingTrackingEnabled == other->advertisingTrackingEnabled &&
           purchaseReceipt == other->purchaseReceipt && country == other->country && timezone == other->timezone &&
           languageUsed == other->languageUsed && languagePreferred == other->languagePreferred &&
           device == other->device && iosVersion == other->iosVersion &&
           quarvelVersionShort == other->quarvelVersionShort && quarvelVersion == other->quarvelVersion;
}

void QVUserID::markUpdated() { updatedAt = pf::Date::now(); }

pf::Dictionary QVUserID::JSONDictionary() const {
    pf::Dictionary json;
    // Leaves unset fields out, so that reading the record back leaves them unset again. The
    // tracking flag is the one field that is written in any case.
    auto text = [&](const char* key, const std::optional<std::string>& value) {
        if (value) json.set(key, pf::Value(*value));
    };
    if (advertisingID) json.set("advertising_id", pf::Value(advertisingID->string()));
    if (identifierForVendor) json.set("id_for_vendor", pf::Value(identifierForVendor->string()));
    json.set("is_advertising_tracking_enabled", pf::Value(advertisingTrackingEnabled));
    if (purchaseReceipt) json.set("purchase_receipt", pf::Value(qv_base64Encode(*purchaseReceipt)));
    text("country", country);
    text("timezone", timezone);
    text("language_used", languageUsed);
    text("preferred_language", languagePreferred);
    text("device", device);
    text("ios_version", iosVersion);
    text("quarvel_version_short", quarvelVersionShort);
    text("quarvel_version", quarvelVersion);
    if (createdAt) json.set("created_at", pf::Value(pf::analyticsDateString(*createdAt)));
    if (updatedAt) json.set("updated_at", pf::Value(pf::analyticsDateString(*updatedAt)));
    return json;
}

pf::Result<QVUserID> QVUserID::fromJSONDictionary(const pf::Dictionary& json) {
    QVUserID record;
    // Returns false just for a value that is present and not text; a missing key is accepted and
    // leaves the output unset.
    auto text = [&](const char* key, std::optional<std::string>& out) {
        const pf::Value* value = json.find(key);
        if (!value) return true;
        if (!value->isString()) return false;
        out = *value->asString();
        return true;
    };
    // Identifiers, receipt and dates are read as text first and converted below, once all text
    // fields have passed the type check.
    std::optional<std::string> advertising, vendor, receipt, created, updated;
    if (!text("advertising_id", advertising) || !text("id_for_vendor", vendor) || !text("purchase_receipt", receipt) ||
        !text("country", record.country) || !text("timezone", record.timezone) ||
        !text("language_used", record.languageUsed) || !text("preferred_language", record.languagePreferred) ||
        !text("device", record.device) || !text("ios_version", record.iosVersion) ||
        !text("quarvel_version_short", record.quarvelVersionShort) || !text("quarvel_version", record.quarvelVersion) ||
        !text("created_at", created) || !text("updated_at", updated))
        return userRecordError("A user record field is not text");
    // Here and in the next four checks the conversion is stored and tested in one expression. Text
    // that is present but cannot be converted rejects the whole record, whereas absent text skips
    // the conversion.
    if (advertising && !(record.advertisingID = pf::Uuid::fromString(*advertising)))
        return userRecordError("Invalid advertising_id");
    if (vendor && !(record.identifierForVendor = pf::Uuid::fromString(*vendor)))
        return userRecordError("Invalid id_for_vendor");
    if (receipt && !(record.purchaseReceipt = qv_base64Decode(*receipt)))
        return userRecordError("Invalid purchase_receipt");
    if (created && !(record.createdAt = pf::analyticsDateFromString(*created))) return userRecordError("Invalid created_at");
    if (updated && !(record.updatedAt = pf::analyticsDateFromString(*updated))) return userRecordError("Invalid updated_at");
    if (const pf::Value* flag = json.find("is_advertising_tracking_enabled")) {
        // The type must be exactly Bool, so a number such as 1 is refused. Without the key the
        // field keeps its default.
        if (flag->type() != pf::Value::Type::Bool) return userRecordError("Invalid is_advertising_tracking_enabled");
        record.advertisingTrackingEnabled = flag->boolValue();
    }
    return record;
}

pf::Dictionary QVPushID::JSONDictionary() const {
    pf::Dictionary json;
    if (userID) json.set("user_id", pf::Value(*userID));
    if (deviceToken) json.set("device_token", pf::Value(*deviceToken));
    return json;
}

pf::Result<QVPushID> QVPushID::fromJSONDictionary(const pf::Dictionary& json) {
    QVPushID record;
    // The token is kept in the text form made by deviceTokenToString, so both fields are plain
    // text and need no decoding.
    for (auto [key, out] : {std::pair{"user_id", &record.userID}, std::pair{"device_token", &record.deviceToken}}) {
        const pf::Value* value = json.find(key);
        if (!value) continue;
        if (!value->isString()) return userRecordError(std::string("Invalid ") + key);
        *out = *value->asString();
    }
    return record;
}

QVUserIDManager::QVUserIDManager(std::shared_ptr<QVStorageManager> storage) : storage_(std::move(storage)) {
    // A store passed in takes precedence over the injector's. storage_ may remain null, which is
    // why the methods below test it before use.
    if (!storage_)
        if (auto injector = pf::Injector::defaultInjector()) storage_ = injector->get<QVStorageManager>();
}

void QVUserIDManager::setDelegate(std::weak_ptr<QVUserIDManagerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

// Does not lock; both callers already hold mutex_, and locking it again here would deadlock.
std::optional<pf::Dictionary> QVUserIDManager::loadDictionary(const std::string& key) {
    std::string error;
    if (storage_) {
        pf::Value value = storage_->objectForKeyedSubscript(key);
        // Returns a copy, because the pointer leads into the local value, which ends with this
        // function.
        if (const pf::Dictionary* dictionary = value.asDictionary()) return *dictionary;
        // Nothing stored yet is a new store's normal state, not a failure.
        if (value.isNil() || value.isNull()) return std::nullopt;
        error = "not a dictionary but " + value.description();
    } else {
        error = "no store";
    }
    MVLogError("Failed to load model from key %s, error: %s", key.c_str(), error.c_str());
    return std::nullopt;
}

void QVUserIDManager::updateUserID() {
    std::shared_ptr<QVUserIDManagerDelegate> delegate;
    std::optional<QVUserID> produced;
    {
        std::lock_guard lock(mutex_);
        // Stays empty when nothing is stored or the record cannot be read. Both count as a
        // difference below, so an unreadable record is replaced by the new one.
        std::optional<QVUserID> stored;
        if (auto json = loadDictionary(qv_keyForUserID())) {
            auto record = QVUserID::fromJSONDictionary(*json);
            if (record)
                stored = std::move(record).value();
            else
                MVLogError("Failed to load model from key %s, error: %s", qv_keyForUserID().c_str(),
                           qv_errorCauseDescription(record.error()).c_str());
        }
        QVUserID fresh = QVUserID::userID();
        if (!fresh.isSimilarTo(stored)) {
            // The update time is set just before storing, so the stored updated_at marks the last
            // change and not the last check.
            fresh.markUpdated();
            if (storage_)
                if (auto status = storage_->setObject(pf::Value(fresh.JSONDictionary()), qv_keyForUserID()); !status)
                    MVLogError("Could not store the user record: %s", qv_errorCauseDescription(status.error()).c_str());
            // Set even if the store refused the record, so the delegate still hears of the change.
            produced = fresh;
            delegate = delegate_.lock();
        }
        // The cache takes the new snapshot in both cases. When nothing changed it therefore has a
        // new createdAt and no updatedAt, unlike the stored record. The move comes last, after
        // produced has been copied.
        userID_ = std::move(fresh);
    }
    // Called after the lock is released, so the delegate may call userID or mainID from inside the
    // callback.
    if (delegate && produced) delegate->didProduceUserID(*produced);
}

std::optional<std::string> QVUserIDManager::mainID() {
    {
        std::lock_guard lock(mutex_);
        // A cached record settles the answer: if it has no advertising identifier the result is
        // empty, and no new update is tried.
        if (userID_) return userID_->advertisingID ? std::optional(userID_->advertisingID->string()) : std::nullopt;
    }
    // The first call produces the record, and so may write to the store and call the delegate. The
    // lock above is already released, because updateUserID takes it itself.
    updateUserID();
    std::lock_guard lock(mutex_);
    return userID_ && userID_->advertisingID ? std::optional(userID_->advertisingID->string()) : std::nullopt;
}

// Empty until the first updateUserID; it does not start one, unlike mainID.
std::optional<QVUserID> QVUserIDManager::userID() const {
    std::lock_guard lock(mutex_);
    return userID_;
}

// Writes lower-case hexadecimal in groups of four bytes between angle brackets: the bytes 01 ab ff
// 10 2c become "<01abff10 2c>", and an empty token becomes "<>".
std::string QVUserIDManager::deviceTokenToString(const pf::Data& token) {
    std::string text = "<";
    // Two digits and the terminating null of snprintf.
    char digits[3];
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        std::snprintf(digits, sizeof digits, "%02x", token[i]);
        text += digits;
    }
    return text + ">";
}

void QVUserIDManager::handleDeviceToken(const pf::Data& token) {
    // mainID locks mutex_ and may run a whole update, so the record must be built before the lock
    // below is taken.
    QVPushID pushID{mainID(), deviceTokenToString(token)};
    std::shared_ptr<QVUserIDManagerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        std::optional<QVPushID> stored;
        // A stored push record that cannot be read is treated as none and is replaced.
        if (auto json = loadDictionary(qv_keyForPushID()))
            if (auto record = QVPushID::fromJSONDictionary(*json)) stored = std::move(record).value();
        // The same token for the same user ends here: nothing is written and the delegate is not
        // called. A change in either field goes on.
        if (stored && *stored == pushID) return;
        if (storage_)
            if (auto status = storage_->setObject(pf::Value(pushID.JSONDictionary()), qv_keyForPushID()); !status)
                MVLogError("Could not store the push record: %s", qv_errorCauseDescription(status.error()).c_str());
        delegate = delegate_.lock();
    }
    if (delegate) delegate->didProducePushID(pushID);
}
