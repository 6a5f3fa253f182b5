#pragma once

#include <utility>

// An object adds itself to a collection, so that a chain of calls can end in the collection that
// gathers the results: mv_addToArray(makeItem(...), items).

template <class T, class Set>
void mv_addToSet(T&& object, Set& set) {
    set.insert(std::forward<T>(object));
}

template <class T, class Array>
void mv_addToArray(T&& object, Array& array) {
    array.push_back(std::forward<T>(object));
}

// Stores the object under the key, replacing what was there.
template <class T, class Dictionary, class Key>
void mv_setInDictionary(T&& object, Dictionary& dictionary, const Key& key) {
    if constexpr (requires { dictionary.set(key, std::forward<T>(object)); })
        dictionary.set(key, std::forward<T>(object));
    else
        dictionary.insert_or_assign(key, std::forward<T>(object));
}
