#include "engine/assets/detail/StrictJson.h"

#include <vector>

#include "engine/assets/DataError.h"
#include "engine/assets/detail/PlainJson.h"

namespace engine::detail {
namespace {

using nlohmann::json;

// Builds the document as nlohmann's own DOM parser does, in the same single pass that finds
// the first key seen twice in one object (where the parser would silently keep the last).
class StrictDomBuilder final : public nlohmann::json_sax<json> {
  public:
    // Object trees nest a dozen levels; far deeper data would only exhaust the stack later.
    static constexpr std::size_t kMaxDepth = 256;
    json root;
    std::string duplicatePath;
    bool tooDeep = false;
    std::string parseError;  // the parser's message, as json::parse would throw it

    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    bool number_float(number_float_t v, const string_t&) override { return Put(v); }
    bool string(string_t& v) override { return Put(std::move(v)); }
    bool binary(binary_t& v) override { return Put(std::move(v)); }
    bool start_object(std::size_t) override { return Open(json::value_t::object); }
    bool key(string_t& k) override {
        auto [it, inserted] = open_.back().node->get_ref<json::object_t&>().try_emplace(k);
        if (!inserted) {
            duplicatePath = Path() + "." + k;
            return false;
        }
        open_.back().key = &it->first;
        open_.back().slot = &it->second;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::value_t::array); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        parseError = e.what();
        return false;
    }

  private:
    // An open object or list; for an object, the key and value being read.
    struct Container {
        json* node;
        const std::string* key = nullptr;
        json* slot = nullptr;
    };

    // Where the next value goes: the document, the end of the open list or the open key.
    template <class V>
    json* Place(V&& v) {
        if (open_.empty()) {
            root = json(std::forward<V>(v));
            return &root;
        }
        Container& o = open_.back();
        if (o.node->is_array()) {
            o.node->get_ref<json::array_t&>().emplace_back(std::forward<V>(v));
            return &o.node->get_ref<json::array_t&>().back();
        }
        *o.slot = json(std::forward<V>(v));
        return o.slot;
    }
    template <class V>
    bool Put(V&& v) {
        Place(std::forward<V>(v));
        return true;
    }
    bool Open(json::value_t type) {
        if (open_.size() >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        open_.push_back({Place(type)});
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }
    // The JSON path of the innermost open container.
    std::string Path() const {
        std::string p = "$";
        for (std::size_t i = 0; i + 1 < open_.size(); ++i) {
            if (open_[i].node->is_object()) {
                p += '.';
                p += *open_[i].key;
            } else {
                p += '[';
                p += std::to_string(open_[i].node->size() - 1);
                p += ']';
            }
        }
        return p;
    }

    std::vector<Container> open_;
};

}  // namespace

json ParseStrictJson(const std::string& text, const std::string& file) {
    if (auto doc = ParsePlainJson(text, StrictDomBuilder::kMaxDepth)) return std::move(*doc);
    StrictDomBuilder builder;
    if (json::sax_parse(text, &builder)) return std::move(builder.root);
    if (!builder.duplicatePath.empty())
        throw DataError(file, builder.duplicatePath, "duplicate key");
    if (builder.tooDeep)
        throw DataError(
            file, "",
            "nested deeper than " + std::to_string(StrictDomBuilder::kMaxDepth) + " levels");
    // Parse errors, and numbers beyond double range.
    std::string what = builder.parseError;
    auto pos = what.find("] ");
    if (pos != std::string::npos) what = what.substr(pos + 2);
    throw DataError(file, "", "malformed JSON: " + what);
}

}  // namespace engine::detail
