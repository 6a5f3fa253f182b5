#pragma once

#include <memory>

class MVTexture;
class QVFeatureViewController;

// The owner of a feature screen (the main screen) hears how the user left it. Both calls come
// after the screen has taken its injection module out.
class QVFeatureViewControllerDelegate {
public:
    virtual ~QVFeatureViewControllerDelegate() = default;
    virtual void featureViewControllerRejectedChanges(QVFeatureViewController& controller) = 0;
    virtual void featureViewControllerAcceptedChanges(QVFeatureViewController& controller,
                                                      const std::shared_ptr<MVTexture>& editedTexture,
                                                      bool changed) = 0;
};
