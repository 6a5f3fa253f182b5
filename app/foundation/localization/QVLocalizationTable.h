#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/localization/QVStringsFile.h"
#include "platform/foundation/Bundle.h"

// One string table of a bundle: the strings files "<language>.lproj/<table>.strings". A key is
// looked up in the languages the user prefers, as far as the bundle carries them, then in
// English; a key found nowhere (or a table without files) answers the key itself, so a missing
// text shows as its key, never as nothing.
class QVLocalizationTable {
public:
    QVLocalizationTable(pf::Bundle bundle, std::string tableName);

    const pf::Bundle& bundle() const { return bundle_; }
    const std::string& tableName() const { return tableName_; }

    std::string operator[](std::string_view key) const;
    // The text, or none when no language of the table has the key.
    std::optional<std::string> localizedString(std::string_view key) const;
    // The languages looked in, in order (chosen on first use).
    const std::vector<std::string>& languages() const;

private:
    const QVStringsFile::Entries* entriesFor(const std::string& language) const;

    pf::Bundle bundle_;
    std::string tableName_;
    mutable std::once_flag chosen_;
    mutable std::vector<std::string> languages_;
    mutable std::mutex lock_;
    mutable std::map<std::string, std::optional<QVStringsFile::Entries>> files_;
};
