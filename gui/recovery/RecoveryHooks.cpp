/*
 * Keeps the source-tab factories in a fixed two-slot array guarded by one mutex, which every set
 * and get locks; an index outside the array is ignored by the setter and gives an empty factory
 * from the getter.
 */
#include "gui/recovery/RecoveryHooks.h"

#include <array>
#include <mutex>

namespace {

std::mutex g_lock;
std::array<SourceTabFactory, 2> g_tabFactories;

}  // namespace

void SetSourceTabFactory(int index, SourceTabFactory factory) {
    std::lock_guard guard(g_lock);
    if (index >= 0 && static_cast<size_t>(index) < g_tabFactories.size()) {
        g_tabFactories[static_cast<size_t>(index)] = std::move(factory);
    }
}

SourceTabFactory GetSourceTabFactory(int index) {
    std::lock_guard guard(g_lock);
    if (index < 0 || static_cast<size_t>(index) >= g_tabFactories.size()) {
        return {};
    }
    return g_tabFactories[static_cast<size_t>(index)];
}
