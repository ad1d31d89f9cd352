#pragma once
// A map that walks its entries in the order they were added (the skill table keeps the
// order of its rows). Lookups go through a sorted index.
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

template <class K, class V>
class OrderedMap {
public:
    using value_type = std::pair<const K, V>;

    // Adds an entry at the end; a key already present changes nothing and gives false.
    bool Insert(K key, V value) {
        if (index_.count(key)) return false;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(std::move(key), std::move(value));
        return true;
    }
    bool Contains(const K& key) const { return index_.count(key) != 0; }
    V* Find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* Find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    // Throws std::out_of_range for a key that is not there.
    const V& At(const K& key) const {
        const V* v = Find(key);
        if (!v) throw std::out_of_range("no entry for the key");
        return *v;
    }
    V& At(const K& key) {
        V* v = Find(key);
        if (!v) throw std::out_of_range("no entry for the key");
        return *v;
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    std::vector<value_type> entries_;
    std::map<K, size_t> index_;
};
