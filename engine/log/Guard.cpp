/*
 * Formats errors caught from callbacks as one log line, and makes type names readable for such
 * lines. A stored exception is thrown again so that the catch clauses can sort it by type.
 */
#include "engine/log/Guard.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/log/Log.h"

namespace engine {

void ReportCallbackError(std::string_view where, std::string_view what) {
    std::string line = "error in ";
    line += where;
    line += ": ";
    line += what;
    Log::Error(line);
}

// The pointer must not be null. RunEndingError derives from std::exception, so its clause has to
// come first or it would be logged and swallowed.
void ReportCallbackError(std::string_view where, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const RunEndingError&) {
        throw;
    } catch (const std::exception& e) {
        ReportCallbackError(where, e.what());
    } catch (...) {
        ReportCallbackError(where, "unknown exception");
    }
}

std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace engine
