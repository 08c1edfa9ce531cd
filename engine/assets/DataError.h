#pragma once
// Bad designer data or an unreadable file: names the file, the field (a JSON path such as
// `$.objects[2].components[0].speed`) and the reason. The app reports it on one line and
// exits with status 3; it passes through the guards around game code (engine/log/Guard.h).

#include <string>

#include "engine/log/Guard.h"

namespace engine {

class DataError : public RunEndingError {
  public:
    DataError(std::string file, std::string field, std::string reason)
        : RunEndingError(Format(file, field, reason)),
          file_(std::move(file)),
          field_(std::move(field)),
          reason_(std::move(reason)) {}

    const std::string& file() const { return file_; }
    const std::string& field() const { return field_; }
    const std::string& reason() const { return reason_; }

    // One line whatever the data held: control characters (a "\n" in a name) become '?'.
    static std::string Format(const std::string& file, const std::string& field,
                              const std::string& reason) {
        std::string s = file;
        if (!field.empty()) s += ": " + field;
        s += ": " + reason;
        for (char& c : s)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        return s;
    }

  private:
    std::string file_, field_, reason_;
};

}  // namespace engine
