#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Value.h"

// The texture archiver's record of which content files hold which contents: keyed values, as a
// dictionary keeps them. A missing key reads as a nil value.
class MVTextureArchiverStorage {
public:
    virtual ~MVTextureArchiverStorage() = default;
    virtual pf::Value objectForKey(const std::string& key) const = 0;
    virtual void setObject(const pf::Value& value, const std::string& key) = 0;
    virtual void removeObjectForKey(const std::string& key) = 0;
    virtual std::vector<std::string> allKeys() const = 0;
};

// The record in memory, for the life of the process.
class MVTextureArchiverMemoryStorage : public MVTextureArchiverStorage {
public:
    pf::Value objectForKey(const std::string& key) const override { return entries_.get(pf::Value(key)); }
    void setObject(const pf::Value& value, const std::string& key) override { entries_.set(pf::Value(key), value); }
    void removeObjectForKey(const std::string& key) override { entries_.remove(pf::Value(key)); }
    std::vector<std::string> allKeys() const override {
        std::vector<std::string> keys;
        for (const auto& [key, value] : entries_) keys.push_back(key.string());
        return keys;
    }

private:
    pf::Dictionary entries_;
};
