#pragma once

// Posted on the default notification center when the process should give back memory it can
// rebuild (caches of decoded images and the like). Linux sends no such warning of its own: the
// application posts it when told to, and tests post it to see caches empty.
namespace pf {
inline constexpr const char* DidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
}  // namespace pf
