#pragma once
// Errors end the one call they happen in, not the game: the engine runs every piece of game
// code (component callbacks, routines, tween and task callbacks, physics and click callbacks,
// event handlers) through Guarded. An exception thrown there is caught, logged as one error line
//   error in <where>: <what>
// (where names the object and component, or the callback) and the frame goes on.
// RunEndingError, bad designer data, passes through: it ends the run with its own status.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

namespace engine {

class RunEndingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Logs the error line of a guarded call that threw.
void ReportCallbackError(std::string_view where, std::string_view what);

// Runs `call`; false when it threw (and the error was logged). `where` is called only then and
// returns the description of the call.
template <class Where, class Call>
bool Guarded(Where&& where, Call&& call) {
    try {
        call();
        return true;
    } catch (const RunEndingError&) {
        throw;
    } catch (const std::exception& e) {
        ReportCallbackError(where(), e.what());
    } catch (...) {
        ReportCallbackError(where(), "unknown exception");
    }
    return false;
}

// The same for an exception caught elsewhere (a routine's, kept by its coroutine).
void ReportCallbackError(std::string_view where, const std::exception_ptr& error);

// A C++ type's name as written in the code ("Brakvale::Neutral"), for error lines.
std::string ReadableTypeName(const std::type_info& type);

}  // namespace engine
