#pragma once
// The pairs of colliders that touched at the last step, looked up by the ids of their two
// entries. Internal to the physics service. The records sit in one array (nothing is allocated
// per pair) and an open-addressing index finds them; the order of the records means nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

struct Entry;

class PairTable {
  public:
    struct Record {
        std::uint64_t idA = 0, idB = 0;  // idA < idB
        Entry* a = nullptr;
        Entry* b = nullptr;
        bool trigger = false;
        // Free for the table's owner: whether the record stands without a stamp at each step
        // (see World::TestTriggerPairs).
        bool held = false;
        // Free for the table's owner: the step that last found the pair touching, and where
        // the pair's record in another table was last found (a Find hint).
        int hint = 0;
        std::uint64_t stamp = 0;
        std::uint32_t hash = 0;  // the table's own: where the pair's probe run starts
        // Free for the table's owner: a bound on what the pair's sides may do before the
        // pair must be looked at again.
        double until = 0;
    };

    // The record of the pair, made (zeroed but for the ids) when it was not there; `made`
    // tells which. The reference is good until the next Insert or erase.
    Record& Insert(std::uint64_t idA, std::uint64_t idB, bool& made);
    const Record* Find(std::uint64_t idA, std::uint64_t idB) const;
    // Find, trying first the record `hint` names (0: none), which a record keeps until records
    // are erased; `hint` is set to name the record found (0 when there is none).
    Record* Find(std::uint64_t idA, std::uint64_t idB, int& hint) {
        const auto at = static_cast<std::size_t>(hint) - 1;
        if (hint > 0 && at < records_.size() && records_[at].idA == idA && records_[at].idB == idB)
            return &records_[at];
        return FindAndHint(idA, idB, hint);
    }

    // Erases every record for which drop(record) is true; drop sees each record once and
    // adds no record to this table.
    template <class Drop>
    void EraseIf(Drop drop) {
        for (std::size_t i = 0, n = records_.size(); i < n;) {
            if (drop(records_[i])) {
                EraseAt(i);
                --n;
            } else {
                ++i;
            }
        }
    }
    std::size_t size() const { return records_.size(); }

  private:
    static std::size_t Hash(std::uint64_t idA, std::uint64_t idB);
    // The index slot holding the record of the pair, or the empty slot where it would go.
    std::size_t SlotOf(std::uint64_t idA, std::uint64_t idB, std::size_t hash) const;
    // The index slot of a record in the table.
    std::size_t SlotOfRecord(std::size_t record) const;
    void EraseAt(std::size_t record);
    Record* FindAndHint(std::uint64_t idA, std::uint64_t idB, int& hint);
    void Grow();

    std::vector<Record> records_;
    std::vector<std::uint32_t> slots_;  // record index + 1; 0 is empty
};

}  // namespace engine::physics_detail
