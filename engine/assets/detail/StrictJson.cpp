#include "engine/assets/detail/StrictJson.h"

#include <set>
#include <vector>

#include "engine/assets/DataError.h"

namespace engine::detail {
namespace {

using nlohmann::json;

// Walks the text once, tracking where it is, and stops at the first key seen twice.
class DuplicateKeyFinder final : public nlohmann::json_sax<json> {
  public:
    // Object trees nest a dozen levels; far deeper data would only exhaust the stack later.
    static constexpr std::size_t kMaxDepth = 256;
    std::string duplicatePath;
    bool tooDeep = false;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(true); }
    bool key(string_t& k) override {
        Frame& f = stack_.back();
        if (!f.keys.insert(k).second) {
            duplicatePath = Path() + "." + k;
            return false;
        }
        f.key = k;
        return true;
    }
    bool end_object() override { return End(); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override { return End(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    struct Frame {
        bool object;
        std::set<std::string> keys;
        std::string key;
        std::size_t index;
    };

    bool Open(bool object) {
        if (stack_.size() >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        stack_.push_back({object, {}, {}, 0});
        return true;
    }
    // A value ended: in a list, the next one has the next index.
    bool Value() {
        if (!stack_.empty() && !stack_.back().object) ++stack_.back().index;
        return true;
    }
    bool End() {
        stack_.pop_back();
        return Value();
    }
    // The JSON path of the innermost open container.
    std::string Path() const {
        std::string p = "$";
        for (std::size_t i = 0; i + 1 < stack_.size(); ++i) {
            if (stack_[i].object) {
                p += '.';
                p += stack_[i].key;
            } else {
                p += '[';
                p += std::to_string(stack_[i].index);
                p += ']';
            }
        }
        return p;
    }

    std::vector<Frame> stack_;
};

}  // namespace

json ParseStrictJson(const std::string& text, const std::string& file) {
    DuplicateKeyFinder finder;
    if (!json::sax_parse(text, &finder)) {
        if (!finder.duplicatePath.empty())
            throw DataError(file, finder.duplicatePath, "duplicate key");
        if (finder.tooDeep)
            throw DataError(
                file, "",
                "nested deeper than " + std::to_string(DuplicateKeyFinder::kMaxDepth) + " levels");
    }
    try {
        return json::parse(text);
    } catch (const json::exception& e) {  // parse errors, and numbers beyond double range
        std::string what = e.what();
        auto pos = what.find("] ");
        if (pos != std::string::npos) what = what.substr(pos + 2);
        throw DataError(file, "", "malformed JSON: " + what);
    }
}

}  // namespace engine::detail
