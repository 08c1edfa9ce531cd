// The data loader's JSON reading builds its document in the pass that checks for duplicate keys;
// the document must be the one nlohmann's own parser gives, value for value and type for type
// (the loader tells signed from unsigned integers and integers from floats).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/detail/StrictJson.h"

namespace {

using nlohmann::json;

// Equal values of the same types all the way down (json's == takes 1 and 1.0 as equal).
::testing::AssertionResult SameDocument(const json& a, const json& b, const std::string& at = "$") {
    if (a.type() != b.type() || a.is_number_unsigned() != b.is_number_unsigned() ||
        a.is_number_float() != b.is_number_float())
        return ::testing::AssertionFailure() << "type differs at " << at;
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "size differs at " << at;
        for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt) {
            if (it.key() != jt.key())
                return ::testing::AssertionFailure() << "key differs at " << at;
            if (auto r = SameDocument(*it, *jt, at + "." + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << "size differs at " << at;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = SameDocument(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a != b) return ::testing::AssertionFailure() << "value differs at " << at;
    return ::testing::AssertionSuccess();
}

TEST(StrictJsonTest, DocumentIsTheParsersOwn) {
    const char* texts[] = {
        "null",
        "-0.5",
        R"("top \u00e9 \n")",
        "[]",
        "{}",
        R"({"a": [1, -2, 18446744073709551615, 9223372036854775807, -9223372036854775808,
                  1.0, 2e-3, true, false, null, "s", [], {}, [[{"deep": [0]}]]],
            "b": {"c": {"d": []}, "e": "\"quoted\""}, "": 0})",
    };
    for (const char* t : texts)
        EXPECT_TRUE(SameDocument(engine::detail::ParseStrictJson(t, "text"), json::parse(t))) << t;

    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(BRAKVALE_SOURCE_DATA_DIR)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(SameDocument(engine::detail::ParseStrictJson(text.str(), e.path().string()),
                                 json::parse(text.str())))
            << e.path();
        ++files;
    }
    EXPECT_GT(files, 10);
}

}  // namespace
