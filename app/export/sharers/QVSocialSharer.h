#pragma once

#include <memory>
#include <string>

#include "app/export/sharers/QVSharer.h"
#include "platform/ui/services/ComposeViewControllers.h"

// Puts the photos themselves (not encoded) into the social composer of the class's service and
// presents it. The share reports success as soon as the composer is on screen and again with the
// user's result: posted is a success, cancelled a failure without an error. The subclasses pick
// the service.
class QVSocialSharer : public QVSharer {
    PF_CLASS(QVSocialSharer, QVSharer)
public:
    using QVSharer::QVSharer;

    static std::string name() { return "Social"; }
    // Abstract here: only the subclasses name a service.
    static std::string serviceType();
    static bool isAvailable() { return pf::SocialComposeViewController::isAvailableForServiceType(serviceType()); }

    // Made on first use for the sharer's service, its text the caption.
    const std::shared_ptr<pf::SocialComposeViewController>& socialController();

protected:
    // The service of the sharer's own class.
    virtual std::string sharerServiceType() const { return serviceType(); }
    void handleLoadedImage(std::shared_ptr<pf::Image> image, const pf::Value& metadata, std::size_t index,
                           std::function<void()> completion) override;
    void share() override;

private:
    std::shared_ptr<pf::SocialComposeViewController> socialController_;
};

class QVTwitterSharer : public QVSocialSharer {
    PF_CLASS(QVTwitterSharer, QVSocialSharer)
public:
    using QVSocialSharer::QVSocialSharer;
    static std::string name() { return "Twitter"; }
    static std::string serviceType() { return "com.apple.social.twitter"; }
    static bool isAvailable() { return pf::SocialComposeViewController::isAvailableForServiceType(serviceType()); }
    static bool isEnabledForAssets(const QVSharerAssets& assets) { return assets.size() == 1; }

protected:
    std::string sharerServiceType() const override { return serviceType(); }
};

class QVFacebookSharer : public QVSocialSharer {
    PF_CLASS(QVFacebookSharer, QVSocialSharer)
public:
    using QVSocialSharer::QVSocialSharer;
    static std::string name() { return "Facebook"; }
    static std::string serviceType() { return "com.apple.social.facebook"; }
    static bool isAvailable() { return pf::SocialComposeViewController::isAvailableForServiceType(serviceType()); }

protected:
    std::string sharerServiceType() const override { return serviceType(); }
};
