/*
 * Keeps the records packed in one array and finds them through a power-of-two index with linear
 * probing, where a slot holds the record's position plus one. Insert grows the index before it
 * probes, so a search meets either its pair or an empty slot. Erasing closes the gap in the index
 * first and then in the array, which moves the last record.
 */
#include "engine/physics/detail/PairTable.h"

namespace engine::physics_detail {

// The order of the ids matters: (a, b) and (b, a) hash differently, so callers pass the smaller id
// first.
std::size_t PairTable::Hash(std::uint64_t idA, std::uint64_t idB) {
    // splitmix64 finaliser over both ids.
    std::uint64_t x = idA * 0x9e3779b97f4a7c15ull ^ (idB + 0x632be59bd9b4e019ull);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return static_cast<std::size_t>(x ^ (x >> 31));
}

// Needs a non-empty index, since the mask is its size less one: with 64 slots, hash 130 starts at
// slot 2 and wraps after 63.
std::size_t PairTable::SlotOf(std::uint64_t idA, std::uint64_t idB, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t s = slots_[i];
        if (s == 0) return i;
        const Record& r = records_[s - 1];
        if (r.idA == idA && r.idB == idB) return i;
    }
}

const PairTable::Record* PairTable::Find(std::uint64_t idA, std::uint64_t idB) const {
    // Before the first Insert there are no slots to probe.
    if (records_.empty()) return nullptr;
    const std::uint32_t s = slots_[SlotOf(idA, idB, Hash(idA, idB))];
    return s ? &records_[s - 1] : nullptr;
}

PairTable::Record* PairTable::FindAndHint(std::uint64_t idA, std::uint64_t idB, int& hint) {
    hint = 0;
    if (records_.empty()) return nullptr;
    const std::uint32_t s = slots_[SlotOf(idA, idB, Hash(idA, idB))];
    if (s == 0) return nullptr;
    hint = static_cast<int>(s);
    return &records_[s - 1];
}

PairTable::Record& PairTable::Insert(std::uint64_t idA, std::uint64_t idB, bool& made) {
    // At most half full, so probes stay short.
    if ((records_.size() + 1) * 2 > slots_.size()) Grow();
    const std::size_t hash = Hash(idA, idB);
    const std::size_t slot = SlotOf(idA, idB, hash);
    made = slots_[slot] == 0;
    if (!made) return records_[slots_[slot] - 1];
    Record r;
    r.idA = idA;
    r.idB = idB;
    // The low 32 bits are enough to find the home slot again, as the mask uses only low bits.
    r.hash = static_cast<std::uint32_t>(hash);
    records_.push_back(r);
    slots_[slot] = static_cast<std::uint32_t>(records_.size());
    return records_.back();
}

// Compares positions, not ids, so the record must still be indexed under its present position.
std::size_t PairTable::SlotOfRecord(std::size_t record) const {
    const std::size_t mask = slots_.size() - 1;
    const auto want = static_cast<std::uint32_t>(record + 1);
    for (std::size_t i = records_[record].hash & mask;; i = (i + 1) & mask)
        if (slots_[i] == want) return i;
}

void PairTable::EraseAt(std::size_t record) {
    const std::size_t mask = slots_.size() - 1;
    // Backward-shift deletion: later members of the probe run move up into the hole, so
    // lookups never need tombstones.
    std::size_t hole = SlotOfRecord(record);
    for (std::size_t j = (hole + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        const std::size_t home = records_[slots_[j] - 1].hash & mask;
        // Move the member at j unless its home lies cyclically in (hole, j].
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        // With the hole at 5, a member at 6 whose home is 5 moves up, while one whose home is 6
        // stays. Across the wrap, with the hole at 62 and j at 1, home 63 stays and home 62 moves.
        if (stays) continue;
        slots_[hole] = slots_[j];
        hole = j;
    }
    slots_[hole] = 0;
    // The last record fills the gap in the array.
    const std::size_t last = records_.size() - 1;
    if (record != last) {
        // Done while the last record is still in its old place, because SlotOfRecord reads its
        // hash there.
        slots_[SlotOfRecord(last)] = static_cast<std::uint32_t>(record + 1);
        records_[record] = records_[last];
    }
    records_.pop_back();
}

void PairTable::Grow() {
    // 64 slots take 32 records; the 33rd doubles the index. Clearing it is harmless because the
    // stored hashes rebuild it without touching the records.
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        std::size_t j = records_[i].hash & mask;
        while (slots_[j] != 0) j = (j + 1) & mask;
        slots_[j] = static_cast<std::uint32_t>(i + 1);
    }
}

}  // namespace engine::physics_detail
