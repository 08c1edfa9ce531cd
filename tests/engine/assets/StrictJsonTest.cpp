// The data loader's JSON reading builds its document in the pass that checks for duplicate keys;
// the document must be the one nlohmann's own parser gives, value for value and type for type
// (the loader tells signed from unsigned integers and integers from floats).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/detail/PlainJson.h"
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

    // The quick reading takes every shipped file (so the loader never parses twice) and each
    // plain text here, and gives the parser's document.
    const char* plain[] = {
        "-0",
        "0",
        "-0.0",
        "1E+2",
        "[1e-7, 0.1, 123456789012345678, -9223372036854775808]",
        R"( {"a": "\"\\\/\b\f\n\r\t", "b": [ ], "c" : { } } )",
        "18446744073709551615",
        "[0.35, -0.35, 123456789.012345, 0.1234567890123456, 3.14159, 100.0, 0.000001]",
        "\"\x7f\"",
    };
    for (const char* t : plain) {
        const auto doc = engine::detail::ParsePlainJson(t, 256);
        ASSERT_TRUE(doc.has_value()) << t;
        EXPECT_TRUE(SameDocument(*doc, json::parse(t))) << t;
    }
    // Decimals of every length the quick reading divides out, against strtod's rounding.
    std::string many = "[";
    for (unsigned i = 1; i < 40000; ++i) {
        const unsigned long long digits = 1ull + i * 2654435761ull % 999999999999999ull;
        const int decimals = 1 + static_cast<int>(i % 15);
        unsigned long long scale = 1;
        for (int k = 0; k < decimals; ++k) scale *= 10;
        char number[48];
        std::snprintf(number, sizeof number, "%s%llu.%0*llu,", i % 3 ? "" : "-", digits / scale,
                      decimals, digits % scale);
        many += number;
    }
    many.back() = ']';
    const auto doc = engine::detail::ParsePlainJson(many, 256);
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(SameDocument(*doc, json::parse(many)));

    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(BRAKVALE_SOURCE_DATA_DIR)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(SameDocument(engine::detail::ParseStrictJson(text.str(), e.path().string()),
                                 json::parse(text.str())))
            << e.path();
        EXPECT_TRUE(engine::detail::ParsePlainJson(text.str(), 256).has_value()) << e.path();
        ++files;
    }
    EXPECT_GT(files, 10);
}

// What the quick reading leaves to the strict parser: faults (whose messages it gives), keys
// given twice, escapes and bytes it does not decode, numbers that would not keep their type.
TEST(StrictJsonTest, QuickReadingLeavesTheRestToTheParser) {
    const char* rest[] = {
        "",
        " ",
        "[1,]",
        "{\"a\": 1,}",
        "{\"a\" 1}",
        "[1] 2",
        "01",
        "1.",
        ".5",
        "-",
        "1e",
        "+1",
        "tru",
        "nul",
        "\"open",
        "\"tab\there\"",
        R"("\u00e9")",
        "\"\xc3\xa9\"",
        R"("\q")",
        "{\"a\": 1, \"a\": 2}",
        "18446744073709551616",
        "-9223372036854775809",
        "1e400",
        "\xef\xbb\xbf{}",
    };
    for (const char* t : rest) EXPECT_FALSE(engine::detail::ParsePlainJson(t, 256)) << t;
    EXPECT_TRUE(engine::detail::ParsePlainJson("[[[]]]", 3));
    EXPECT_FALSE(engine::detail::ParsePlainJson("[[[[]]]]", 3));
    EXPECT_FALSE(engine::detail::ParsePlainJson(R"({"a": {"b": {"c": {}}}})", 3));
}

}  // namespace
