#pragma once

#include <optional>
#include <string>

#include "app/menu/model/QVMenuItem.h"

// Where the product lives on the social services: the account names, the Facebook page's number
// and the services' web hosts. Configuration, not source: read from the JSON file named by
// QUARVEL_SOCIAL_ACCOUNTS (keys as the fields' names); a field that is missing stays empty, and
// an address that needs it cannot be made.
struct QVSocialAccounts {
    std::string facebookPageIdentifier, facebookAccount, instagramAccount, twitterAccount;
    std::string facebookWebHost, instagramWebHost, twitterWebHost;

    static constexpr const char* EnvironmentVariable = "QUARVEL_SOCIAL_ACCOUNTS";
    // The configured accounts (a test's override first); empty without a configuration or when
    // its file cannot be read (logged).
    static QVSocialAccounts current();
    static void setOverrideForTesting(std::optional<QVSocialAccounts> accounts);
};

// The row of the three social buttons (Instagram, Facebook, Twitter). It holds nothing: its six
// addresses are made anew from the configured accounts on every call, each empty when the part
// of the configuration it needs is missing. The row sizes itself (height 0) over a clear
// background.
class QVMenuSocialIconsItem : public QVMenuItem {
    PF_CLASS(QVMenuSocialIconsItem, QVMenuItem)
public:
    QVMenuSocialIconsItem();

    std::string cellClassName() const override { return "QVMenuSocialIconsCell"; }

    std::string facebookAppURL() const;
    std::string facebookWebURL() const;
    std::string instagramAppURL() const;
    std::string instagramWebURL() const;
    std::string twitterAppURL() const;
    std::string twitterWebURL() const;
};
