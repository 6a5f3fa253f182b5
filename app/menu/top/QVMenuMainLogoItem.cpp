/*
 * Looks up the logo row's vertical padding for the main screen's height on every call, in a table
 * that is built on the first call and kept, running from 12 at height 480 to 60 at 1366.
 */
#include "app/menu/top/QVMenuMainLogoItem.h"

#include "app/foundation/appearance/QVScreenMultiplexer.h"
#include "platform/graphics/Screen.h"

double QVMenuMainLogoItem::verticalPadding() const {
    static const pf::Dictionary padding = qv_heightTable({{480, pf::Value(12.0)},
                                                          {568, pf::Value(20.0)},
                                                          {667, pf::Value(30.0)},
                                                          {736, pf::Value(36.0)},
                                                          {1024, pf::Value(50.0)},
                                                          {1366, pf::Value(60.0)}});
    return qv_floatForHeight(*pf::Screen::mainScreen(), padding);
}
