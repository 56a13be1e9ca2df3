#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

// A map from the hex ids of a Mork file to values. Thunderbird counts its ids up from small
// numbers, so they live in a vector indexed by id; an id far beyond the entries stored so far
// (only a hostile file has those) goes to a hash map, so that memory follows the number of
// entries and never the size of an id. Internal to the Mork reader.
template <typename T>
class DenseIdMap {
public:
    explicit DenseIdMap(T none) : m_none(none) {}

    // The value of id; null when none was set.
    [[nodiscard]] const T* Find(uint64_t id) const {
        if (id < m_dense.size()) {
            const T& value = m_dense[static_cast<size_t>(id)];
            return IsNone(value) ? nullptr : &value;
        }
        const auto found = m_sparse.find(id);
        return found != m_sparse.end() ? &found->second : nullptr;
    }

    // The value of id for writing, the "none" value when it was not set.
    [[nodiscard]] T& At(uint64_t id) {
        if (id < m_dense.size()) {
            T& value = m_dense[static_cast<size_t>(id)];
            m_count += IsNone(value) ? 1u : 0u;
            return value;
        }
        if (id < std::max<uint64_t>(kSlack, uint64_t{4} * m_count)) {
            ++m_count;
            m_dense.resize(std::max(static_cast<size_t>(id) + 1, m_dense.size() * 2), m_none);
            return m_dense[static_cast<size_t>(id)];
        }
        const auto [found, added] = m_sparse.try_emplace(id, m_none);
        m_count += added ? 1u : 0u;
        return found->second;
    }

    void Clear() {
        m_dense.clear();
        m_sparse.clear();
        m_count = 0;
    }

private:
    // An empty string is a value; only a view of nothing is "none".
    bool IsNone(const T& value) const {
        if constexpr (std::is_same_v<T, std::string_view>) {
            return value.data() == nullptr;
        } else {
            return value == m_none;
        }
    }

    static constexpr uint64_t kSlack = 4096;
    T m_none;
    std::vector<T> m_dense;
    std::unordered_map<uint64_t, T> m_sparse;
    size_t m_count = 0;  // ids written through At: bounds how far the vector may reach
};
