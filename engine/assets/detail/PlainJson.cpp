/*
 * Reads a JSON text by recursive descent straight into a nlohmann document and gives up at the
 * first thing it does not handle. One cursor moves forward through the text: Value looks at a
 * single character and hands over to the reader for that kind of value, which on success leaves
 * the cursor just past what it read. Containers call Value again for their contents, with a depth
 * that bounds the recursion. A false result carries no reason, so the caller has to parse the text
 * again to report one.
 */
#include "engine/assets/detail/PlainJson.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace engine::detail {
namespace {

using nlohmann::json;

// Good for one text only: it holds raw pointers into the caller's string, and after a false the
// cursor and the output are left half done.
class PlainReader {
  public:
    PlainReader(const std::string& text, std::size_t maxDepth)
        : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

    // The whole text as one value; false on anything the strict parser must judge.
    bool Document(json& out) {
        SkipSpace();
        if (!Value(out, 0)) return false;
        SkipSpace();
        return p_ == end_;
    }

  private:
    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // The end is tested before each character, so a text cut off at "tr" fails without reading
    // past it. What follows the word is the caller's to judge: "truex" fails at the next separator
    // or at the end of the document.
    bool Literal(const char* word) {
        for (; *word; ++word, ++p_)
            if (p_ == end_ || *p_ != *word) return false;
        return true;
    }

    // `depth` counts the containers open around this value, so the outermost object is level 1 and
    // plain values add nothing. With a limit of 256, the 257th nested container is refused.
    bool Value(json& out, std::size_t depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return Object(out, depth + 1);
            case '[':
                return Array(out, depth + 1);
            case '"': {
                std::string s;
                if (!String(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                out = true;
                return Literal("true");
            case 'f':
                out = false;
                return Literal("false");
            case 'n':
                out = nullptr;
                return Literal("null");
            default:
                return Number(out);
        }
    }

    bool Object(json& out, std::size_t depth) {
        if (depth > maxDepth_) return false;
        ++p_;
        out = json::object();
        auto& members = out.get_ref<json::object_t&>();
        SkipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            SkipSpace();
            std::string key;
            if (p_ == end_ || *p_ != '"' || !String(key)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            SkipSpace();
            // The member is created as null and then filled in place through the iterator. A
            // repeated key inserts nothing and ends the reading, which leaves it to the strict
            // parser to name the path.
            auto [it, inserted] = members.try_emplace(std::move(key));
            if (!inserted || !Value(it->second, depth)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            // The comma must be followed by another key, so `{"a":1,}` fails at the quote check on
            // the next round.
            if (*p_++ != ',') return false;
        }
    }

    bool Array(json& out, std::size_t depth) {
        if (depth > maxDepth_) return false;
        ++p_;
        out = json::array();
        auto& items = out.get_ref<json::array_t&>();
        SkipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            SkipSpace();
            // The element is added first and read in place. The reference stays valid because
            // nested values grow their own lists, not this one.
            items.emplace_back();
            if (!Value(items.back(), depth)) return false;
            SkipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_++ != ',') return false;
        }
    }

    // ASCII text with the short escapes; a \u escape, a control character or a byte beyond
    // ASCII is left to the strict parser (which checks the encoding).
    bool String(std::string& out) {
        ++p_;
        // Start of the stretch not copied yet. Plain characters are only stepped over and appended
        // together at the next escape or the closing quote.
        const char* run = p_;
        for (;;) {
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20 || c >= 0x80) return false;
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    return false;
            }
            run = ++p_;
        }
    }

    // JSON's number grammar. Integers become signed (with a minus) or unsigned, as nlohmann
    // reads them; the rest is read by strtod as nlohmann does.
    bool Number(json& out) {
        const char* start = p_;
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        const auto digit = [this] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
        if (!digit()) return false;
        // A leading zero stands alone: "012" ends here after the 0, and the caller then fails on
        // the 1 where it expects a separator.
        if (*p_ == '0')
            ++p_;
        else
            while (digit()) ++p_;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (!digit()) return false;
            while (digit()) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digit()) return false;
            while (digit()) ++p_;
        }
        if (integer) {
            std::uint64_t v = 0;
            for (const char* d = start + (negative ? 1 : 0); d != p_; ++d) {
                const auto n = static_cast<std::uint64_t>(*d - '0');
                // Tests for overflow before multiplying. At 1844674407370955161 a further 5 still
                // fits and gives the 64-bit maximum, while for a 6 the bound drops to
                // 1844674407370955160 and the number is refused.
                if (v > (std::numeric_limits<std::uint64_t>::max() - n) / 10) return false;
                v = v * 10 + n;
            }
            if (!negative) {
                out = v;
                return true;
            }
            constexpr auto kMinMagnitude =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            if (v > kMinMagnitude) return false;
            // The lowest value has a magnitude one above the signed maximum, so it cannot be made
            // by negating a signed number and needs its own case.
            out = v == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(v);
            return true;
        }
        if (ShortDecimal(start, out)) return true;
        // The copy ends strtod's reading at the number's last character. It must use up the whole
        // token, which fails if the locale's decimal point is not a dot; a number such as 1e999
        // becomes infinite and is refused too.
        const std::string token(start, p_);
        char* stop = nullptr;
        const double v = std::strtod(token.c_str(), &stop);
        if (stop != token.c_str() + token.size() || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

    // A decimal without exponent and of at most 15 digits, such as the data's "0.35": its digits
    // and the power of ten are both exact doubles, so one division rounds as strtod does.
    bool ShortDecimal(const char* start, json& out) const {
        static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const bool negative = *start == '-';
        std::uint64_t digits = 0;
        int count = 0, decimals = -1;
        for (const char* d = start + (negative ? 1 : 0); d != p_; ++d) {
            if (*d == '.') {
                decimals = 0;
                continue;
            }
            // An exponent letter ends up here as well and sends the number to strtod. Leading
            // zeros count towards the 15 digits.
            if (*d < '0' || *d > '9' || ++count > 15) return false;
            digits = digits * 10 + static_cast<std::uint64_t>(*d - '0');
            if (decimals >= 0) ++decimals;
        }
        if (decimals < 0) return false;
        // For "0.35" this is 35 / 100. The grammar demands a digit before the point, so `decimals`
        // is at most 14 and stays inside the table.
        const double v = static_cast<double>(digits) / kPow10[decimals];
        out = negative ? -v : v;
        return true;
    }

    const char* p_;
    const char* end_;
    std::size_t maxDepth_;
};

}  // namespace

std::optional<nlohmann::json> ParsePlainJson(const std::string& text, std::size_t maxDepth) {
    json doc;
    if (!PlainReader(text, maxDepth).Document(doc)) return std::nullopt;
    return doc;
}

}  // namespace engine::detail
