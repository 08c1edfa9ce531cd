#pragma once
// The JSON reading shared by the data loader: syntax errors and a key given twice in one object
// (where the parser would silently keep the last) are DataErrors naming the file.

#include <nlohmann/json.hpp>
#include <string>

namespace engine::detail {

// Throws DataError: "malformed JSON: ..." (no field), or "duplicate key" at the key's JSON path.
nlohmann::json ParseStrictJson(const std::string& text, const std::string& file);

}  // namespace engine::detail
