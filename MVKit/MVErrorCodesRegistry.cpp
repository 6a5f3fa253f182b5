/*
 * Keeps the table from numeric error codes to their names behind one mutex, which registration and
 * both lookups take. The process-wide instance is built on first use: the kit's own pairs go in
 * through the same checked registration that is open to other callers, and the platform's error
 * type is then given a sentence for each kit code under the kit's domain prefix. Lookups hand out
 * copies, so no caller holds a reference into the guarded map.
 */
#include "MVKit/MVErrorCodesRegistry.h"

#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVKitConfiguration.h"
#include "platform/foundation/Error.h"

MVErrorCodesRegistry& MVErrorCodesRegistry::sharedRegistry() {
    // Filled on first use rather than by a load-time initializer, which a static library may drop.
    static MVErrorCodesRegistry* registry = [] {
        // Not deleted anywhere here, so the returned reference stays usable even while other
        // static objects are being destroyed.
        auto* r = new MVErrorCodesRegistry;
        // Takes the new object as an argument. Calling sharedRegistry() from inside this
        // initializer would re-enter the initialization of the same static, which is undefined
        // behaviour.
        MVRegisterKitErrorCodes(*r);
        // What each kind of failure is, in words, for the kit's errors that carry none.
        pf::Error::registerKindDescriptions(std::string(MVReverseDomainPrefix),
                                            {{MVErrorCodeObjectCreationFailed, "An object could not be made."},
                                             {MVErrorCodeFileUnknownError, "A file operation failed."},
                                             {MVErrorCodeFileNotFound, "The file does not exist."},
                                             {MVErrorCodeFileAlreadyExists, "The file exists already."},
                                             {MVErrorCodeFileReadFailed, "The file could not be read."},
                                             {MVErrorCodeFileWriteFailed, "The file could not be written."},
                                             {MVErrorCodeFileRemovalFailed, "The file could not be removed."},
                                             {MVErrorCodePOSIX, "A system call failed."},
                                             {MVErrorCodeBadHeader, "The file's header is damaged."},
                                             {MVErrorCodeNullValueGiven, "A value was missing."}});
        return r;
    }();
    return *registry;
}

namespace {

// Joins the items for an assertion message in the set's ascending order: codes 2 and 3 give "(2,
// 3)".
template <class Set, class Describe>
std::string listText(const Set& items, Describe describe) {
    std::string text = "(";
    for (auto it = items.begin(); it != items.end(); ++it) text += (it == items.begin() ? "" : ", ") + describe(*it);
    return text + ")";
}

}  // namespace

void MVErrorCodesRegistry::registerErrorCodes(const std::map<MVErrorCode, std::string>& codes) {
    // Held from the checks through the insertion, so that no other thread can register a clashing
    // pair in between.
    std::lock_guard guard(lock_);
    std::set<MVErrorCode> existingCodes;
    std::set<std::string> existingNames;
    std::set<std::string> registeredNames;
    // The map is keyed by code, so finding a name quickly needs a set of its own.
    for (const auto& [code, name] : mapping_) registeredNames.insert(name);
    for (const auto& [code, name] : codes) {
        if (mapping_.count(code)) existingCodes.insert(code);
        if (registeredNames.count(name)) existingNames.insert(name);
    }
    // Both checks have to precede the insertion. Inserting into a map skips keys that exist, so a
    // second name for code 2 would otherwise be dropped without notice.
    MVParameterAssert(existingCodes.empty(), "The error codes %s already exist in the registry",
                      listText(existingCodes, [](MVErrorCode c) { return std::to_string(c); }).c_str());
    MVParameterAssert(existingNames.empty(), "The error descriptions %s already exist in the registry",
                      listText(existingNames, [](const std::string& n) { return n; }).c_str());
    mapping_.insert(codes.begin(), codes.end());
}

std::optional<std::string> MVErrorCodesRegistry::descriptionForErrorCode(MVErrorCode code) const {
    std::lock_guard guard(lock_);
    auto it = mapping_.find(code);
    if (it == mapping_.end()) return std::nullopt;
    // The name is copied into the result before the guard releases the lock.
    return it->second;
}

std::map<MVErrorCode, std::string> MVErrorCodesRegistry::mapping() const {
    std::lock_guard guard(lock_);
    return mapping_;
}

void MVRegisterKitErrorCodes(MVErrorCodesRegistry& registry) {
    registry.registerErrorCodes({
        {MVErrorCodeObjectCreationFailed, "MVErrorCodeObjectCreationFailed"},
        {MVErrorCodeFileUnknownError, "MVErrorCodeFileUnknownError"},
        {MVErrorCodeFileNotFound, "MVErrorCodeFileNotFound"},
        {MVErrorCodeFileAlreadyExists, "MVErrorCodeFileAlreadyExists"},
        {MVErrorCodeFileReadFailed, "MVErrorCodeFileReadFailed"},
        {MVErrorCodeFileWriteFailed, "MVErrorCodeFileWriteFailed"},
        {MVErrorCodeFileRemovalFailed, "MVErrorCodeFileRemovalFailed"},
        {MVErrorCodePOSIX, "MVErrorCodePOSIX"},
        {MVErrorCodeBadHeader, "MVErrorCodeBadHeader"},
        {MVErrorCodeNullValueGiven, "MVErrorCodeNullValueGiven"},
    });
}
