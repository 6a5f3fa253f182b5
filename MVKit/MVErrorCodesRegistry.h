#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

using MVErrorCode = std::int64_t;

// The kit's error codes.
enum : MVErrorCode {
    MVErrorCodeObjectCreationFailed = 0,
    MVErrorCodeFileUnknownError = 1,
    MVErrorCodeFileNotFound = 2,
    MVErrorCodeFileAlreadyExists = 3,
    MVErrorCodeFileReadFailed = 4,
    MVErrorCodeFileWriteFailed = 5,
    MVErrorCodeFileRemovalFailed = 6,
    MVErrorCodePOSIX = 7,
    MVErrorCodeBadHeader = 8,
    MVErrorCodeNullValueGiven = 9,
};

// Maps error codes of the kit domain to their names. No code and no name occurs twice.
class MVErrorCodesRegistry {
public:
    // The process-wide registry; the kit's codes are registered in it before it is first returned.
    static MVErrorCodesRegistry& sharedRegistry();

    MVErrorCodesRegistry() = default;
    MVErrorCodesRegistry(const MVErrorCodesRegistry&) = delete;
    MVErrorCodesRegistry& operator=(const MVErrorCodesRegistry&) = delete;

    // Adds all pairs, or none: a code or a name that is already registered fails a parameter
    // assertion before anything is added.
    void registerErrorCodes(const std::map<MVErrorCode, std::string>& codes);
    // The registered name, or none for an unregistered code.
    std::optional<std::string> descriptionForErrorCode(MVErrorCode code) const;
    std::map<MVErrorCode, std::string> mapping() const;

private:
    mutable std::mutex lock_;
    std::map<MVErrorCode, std::string> mapping_;
};

// Registers the ten kit codes under their names ("MVErrorCodeObjectCreationFailed" ...).
void MVRegisterKitErrorCodes(MVErrorCodesRegistry& registry);
