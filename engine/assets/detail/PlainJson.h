#pragma once
// The data loader's quick JSON reading: the documents it reads are plain (ASCII text, short
// escapes, numbers that fit their type), and for those a direct recursive reading builds
// nlohmann's document several times faster than nlohmann's own character-by-character parser.
// Anything else, and every fault, is left to the strict parser, which reports it.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine::detail {

// The document json::parse(text) gives, when `text` is a plain, valid document whose objects
// hold each key once and nest at most `maxDepth` levels; nothing otherwise (a fault, a key
// given twice, a \u escape, a byte beyond ASCII, an integer beyond 64 bits, a number beyond
// double range).
std::optional<nlohmann::json> ParsePlainJson(const std::string& text, std::size_t maxDepth);

}  // namespace engine::detail
