#pragma once

#include <memory>

#include "app/menu/model/QVMenuModel.h"

class QVUnseenTutorialsProvider;

// The model of the settings menu's root screen ("QVMenuTop"): the product logo and the rows that
// lead to the tutorials, the intro, out to the social pages and to the store's rating page. Rows of
// the root bind to values by key path on this model: the tutorials row to
// `unseenTutorialsProvider.unseenTutorialsCount`.
class QVMenuTopModel : public QVMenuModel {
    PF_CLASS(QVMenuTopModel, QVMenuModel)
public:
    static constexpr const char* ModelName = "QVMenuTop";

    // Injected when the file loads, unless given before.
    const std::shared_ptr<QVUnseenTutorialsProvider>& unseenTutorialsProvider() const { return unseenTutorialsProvider_; }
    void setUnseenTutorialsProvider(std::shared_ptr<QVUnseenTutorialsProvider> provider) {
        unseenTutorialsProvider_ = std::move(provider);
    }

    pf::Status didLoad() override;
    static void describe(pf::ClassDescription<QVMenuTopModel>& d);

private:
    std::shared_ptr<QVUnseenTutorialsProvider> unseenTutorialsProvider_;
};
