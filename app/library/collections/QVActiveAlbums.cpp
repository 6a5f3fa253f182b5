/*
 * Publishes the provider list under one key and swaps it inside changeValue under that same key,
 * so the two strings must stay equal.
 */
#include "app/library/collections/QVActiveAlbums.h"

#include "platform/runtime/Injector.h"

void QVActiveAlbums::describe(pf::ClassDescription<QVActiveAlbums>& d) {
    d.property("activeAlbumProviders", &QVActiveAlbums::activeAlbumProviders);
    pf::Injector::registerClass<QVActiveAlbums>(pf::InjectorScope::Singleton);
}

void QVActiveAlbums::setActiveAlbumProviders(const pf::Array& providers) {
    if (providers == activeAlbumProviders_) return;
    changeValue("activeAlbumProviders", [&] { activeAlbumProviders_ = providers; });
}
