/*
 * Makes the six social addresses out of configured account names. Each address method asks
 * QVSocialAccounts::current for the accounts, which returns the override if one is set and
 * otherwise reads the JSON file again, so nothing is cached and a changed file counts from the
 * next call. Two helpers then build the address, or return an empty string when a part is missing.
 */
#include "app/menu/social/QVMenuSocialIconsItem.h"

#include <cstdlib>
#include <mutex>

#include "MVKit/MVLogger.h"
#include "platform/foundation/Json.h"

namespace {

std::mutex qvSocialAccountsMutex;
std::optional<QVSocialAccounts> qvSocialAccountsOverride;

std::string qvSocialAddress(const std::string& pattern, const std::string& value) {
    if (value.empty()) return {};
    std::string out = pattern;
    out.replace(out.find("%@"), 2, value);
    return out;
}

std::string qvSocialWebAddress(const std::string& host, const std::string& account) {
    if (host.empty() || account.empty()) return {};
    return "http://" + host + "/" + account;
}

}  // namespace

void QVSocialAccounts::setOverrideForTesting(std::optional<QVSocialAccounts> accounts) {
    std::lock_guard lock(qvSocialAccountsMutex);
    qvSocialAccountsOverride = std::move(accounts);
}

QVSocialAccounts QVSocialAccounts::current() {
    {
        // The override is copied out under the lock, and the block releases it before the file is
        // read. A set override replaces the whole configuration, even where its fields are empty.
        std::lock_guard lock(qvSocialAccountsMutex);
        if (qvSocialAccountsOverride) return *qvSocialAccountsOverride;
    }
    QVSocialAccounts accounts;
    const char* file = std::getenv(EnvironmentVariable);
    if (!file || !*file) return accounts;
    auto json = pf::Json::readFile(file);
    if (!json || !json->asDictionary()) {
        MVLogError("The social accounts in %s cannot be read: %s", file,
                   json ? "not a JSON object" : json.error().localizedDescription().c_str());
        return accounts;
    }
    const pf::Dictionary& d = *json->asDictionary();
    // A value that is no string is skipped: a page number written as 12 without quotes leaves its
    // field empty.
    const auto read = [&](const char* key, std::string& into) {
        if (const pf::Value* v = d.find(pf::Value(key)); v && v->isString()) into = v->string();
    };
    read("facebookPageIdentifier", accounts.facebookPageIdentifier);
    read("facebookAccount", accounts.facebookAccount);
    read("instagramAccount", accounts.instagramAccount);
    read("twitterAccount", accounts.twitterAccount);
    read("facebookWebHost", accounts.facebookWebHost);
    read("instagramWebHost", accounts.instagramWebHost);
    read("twitterWebHost", accounts.twitterWebHost);
    return accounts;
}

QVMenuSocialIconsItem::QVMenuSocialIconsItem() {
    setHeight(0);
    setBackgroundColor(pf::Color::clear());
}

std::string QVMenuSocialIconsItem::facebookAppURL() const {
    return qvSocialAddress("fb://profile/%@", QVSocialAccounts::current().facebookPageIdentifier);
}

std::string QVMenuSocialIconsItem::facebookWebURL() const {
    // One call supplies both the host and the account, so the two cannot come from different reads
    // of the file.
    const auto accounts = QVSocialAccounts::current();
    return qvSocialWebAddress(accounts.facebookWebHost, accounts.facebookAccount);
}

std::string QVMenuSocialIconsItem::instagramAppURL() const {
    return qvSocialAddress("instagram://user?username=%@", QVSocialAccounts::current().instagramAccount);
}

std::string QVMenuSocialIconsItem::instagramWebURL() const {
    const auto accounts = QVSocialAccounts::current();
    return qvSocialWebAddress(accounts.instagramWebHost, accounts.instagramAccount);
}

std::string QVMenuSocialIconsItem::twitterAppURL() const {
    return qvSocialAddress("twitter://user?screen_name=%@", QVSocialAccounts::current().twitterAccount);
}

std::string QVMenuSocialIconsItem::twitterWebURL() const {
    const auto accounts = QVSocialAccounts::current();
    return qvSocialWebAddress(accounts.twitterWebHost, accounts.twitterAccount);
}
