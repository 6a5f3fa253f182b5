#pragma once

#include <memory>

#include "app/features/objects/QVVGBaseViewController.h"

// The Decals feature's screen: stickers from the bundle's vector files placed over the photo,
// moved, turned, scaled and put in perspective, recoloured, blended, cloned and deleted (the
// vector-object screen), with the Add button shown while a sticker is selected. A picked sticker
// replaces the selected one (keeping its appearance and place) or is added in the insertion
// region; picking the selected sticker again changes nothing.
class QVDecalsViewController : public QVVGBaseViewController {
    PF_CLASS(QVDecalsViewController, QVVGBaseViewController)
public:
    explicit QVDecalsViewController(std::shared_ptr<QVSession> session,
                                    std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    // An item of the stickers collection: its value is the sticker's import model.
    void decalsItemSelected(const QVFeatureItemPtr& item);
    void objectSelected(const std::shared_ptr<pf::Object>& object) override;
    void objectDeselected(const std::shared_ptr<pf::Object>& object) override;

    static void describe(pf::ClassDescription<QVDecalsViewController>& d);
};
