#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>

#include "engine/physics/detail/PairTable.h"

namespace {

using engine::physics_detail::PairTable;
using Key = std::pair<std::uint64_t, std::uint64_t>;

// Erasing from an open-addressing table is where such tables go wrong: churn it against a
// std::map and check every pair is found, or not, as the map says.
TEST(PairTableTest, FindsWhatTheMapHoldsThroughInsertsAndErases) {
    PairTable table;
    std::map<Key, std::uint64_t> model;  // pair -> stamp
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint64_t> id(1, 60);
    for (std::uint64_t round = 1; round <= 200; ++round) {
        for (int i = 0; i < 40; ++i) {
            std::uint64_t a = id(rng), b = id(rng);
            if (a == b) continue;
            if (a > b) std::swap(a, b);
            bool made = false;
            PairTable::Record& r = table.Insert(a, b, made);
            ASSERT_EQ(made, model.count({a, b}) == 0) << a << "," << b;
            ASSERT_EQ(r.idA, a);
            ASSERT_EQ(r.idB, b);
            r.stamp = round;
            model[{a, b}] = round;
        }
        // Drop what was not touched this round or the one before, as the step sweep does.
        int seen = 0;
        table.EraseIf([&](const PairTable::Record& r) {
            ++seen;
            return r.stamp + 1 < round;
        });
        ASSERT_EQ(seen, static_cast<int>(model.size()));
        std::erase_if(model, [&](const auto& kv) { return kv.second + 1 < round; });
        ASSERT_EQ(table.size(), model.size());
        for (std::uint64_t a = 1; a <= 60; ++a)
            for (std::uint64_t b = a + 1; b <= 60; ++b) {
                const PairTable::Record* r = table.Find(a, b);
                auto it = model.find({a, b});
                ASSERT_EQ(r != nullptr, it != model.end()) << a << "," << b;
                if (r) {
                    ASSERT_EQ(r->stamp, it->second);
                }
            }
    }
}

}  // namespace
