/*
 * Holds the two fixed tables that say which buttons a regular and a tutorial state bar have, with
 * their images, slots and touch behaviour. Each entry is a dictionary that is turned into a
 * read-only model and filed under the model's own type, so key and model cannot disagree. A bar
 * gets from its group number to one of the tables through barButtonsForGroup.
 */
#include "app/toolbars/bars/QVStateBarButtonModel.h"

#include <initializer_list>

#include "MVKit/MVAssert.h"

namespace {

std::shared_ptr<const QVStateBarButtonModel> stateBarButtonModel(const pf::Dictionary& values) {
    auto made = pf::Model::withDictionary<QVStateBarButtonModel>(values);
    // The tables are written below; a key they cannot hold is a fault of this file.
    MVAssert(made.ok(), "State bar button model: %s", made ? "" : made.error().description().c_str());
    return std::move(made).value();
}

QVStateBarButtonTable stateBarButtonTable(std::initializer_list<pf::Dictionary> entries) {
    QVStateBarButtonTable table;
    for (const pf::Dictionary& entry : entries) {
        auto model = stateBarButtonModel(entry);
        // The type is read while the arguments are evaluated, before the map moves the model into
        // its node. A second entry of the same type would be dropped, since emplace keeps the
        // first.
        table.emplace(model->type(), std::move(model));
    }
    return table;
}

}  // namespace

const QVStateBarButtonTable& QVStateBarButtonModel::regularBarButtons() {
    // No entry sets a priority, so these six keep the default of 0.
    static const QVStateBarButtonTable table = stateBarButtonTable({
        {{"name", "Undo"},
         {"imageName", "StateBarButtonUndo"},
         {"type", std::uint64_t(QVStateBarItemUndo)},
         {"defaultPosition", std::uint64_t(1)}},
        {{"name", "Redo"},
         {"imageName", "StateBarButtonRedo"},
         {"type", std::uint64_t(QVStateBarItemRedo)},
         {"defaultPosition", std::uint64_t(2)}},
        {{"name", "Trash"},
         {"imageName", "StateBarButtonTrash"},
         {"type", std::uint64_t(QVStateBarItemTrash)},
         {"defaultPosition", std::uint64_t(3)}},
        // Flatten and Add share slot 5; no button has slot 4 as its own.
        {{"name", "Flatten"},
         {"imageName", "StateBarButtonFlatten"},
         {"type", std::uint64_t(QVStateBarItemFlatten)},
         {"defaultPosition", std::uint64_t(5)}},
        {{"name", "Add"},
         {"imageName", "StateBarButtonAdd"},
         {"type", std::uint64_t(QVStateBarItemAdd)},
         {"defaultPosition", std::uint64_t(5)}},
        {{"name", "Compare"},
         {"imageName", "StateBarButtonCompare"},
         {"highlightedImageName", "StateBarButtonCompareHighlighted"},
         {"type", std::uint64_t(QVStateBarItemCompare)},
         {"defaultPosition", std::uint64_t(6)},
         {"capturesTouchEvents", true}},
    });
    return table;
}

const QVStateBarButtonTable& QVStateBarButtonModel::tutorialBarButtons() {
    static const QVStateBarButtonTable table = stateBarButtonTable({
        {{"name", "Tutorial"},
         {"imageName", "StateBarButtonTutorial"},
         {"type", std::uint64_t(QVStateBarItemTutorial)},
         {"defaultPosition", std::uint64_t(1)}},
    });
    return table;
}

const QVStateBarButtonTable& QVStateBarButtonModel::barButtonsForGroup(std::uint64_t group) {
    // Checked first because the choice below takes whatever is not the regular group for the
    // tutorial one: without the check, group 2 would get the tutorial button.
    MVParameterAssert(group == QVStateBarGroupRegular || group == QVStateBarGroupTutorial,
                      "Unknown state bar group %llu", static_cast<unsigned long long>(group));
    return group == QVStateBarGroupRegular ? regularBarButtons() : tutorialBarButtons();
}
