/*
 * Reports the exception being handled as one line on the error output.
 */
#include "ExceptionGuard.hpp"

#include "ConsoleOutput.hpp"

#include <exception>
#include <new>

namespace DISTRHO {

void reportException(const char* where) noexcept {
    try {
        try {
            // Rethrows the current exception to learn its type; with none being handled, this
            // would end the program.
            throw;
        } catch (const std::bad_alloc&) {
            d_stderr("%s: out of memory", where);
        } catch (const std::exception& e) {
            d_stderr("%s: %s", where, e.what());
        } catch (...) {
            d_stderr("%s: unexpected exception", where);
        }
    } catch (...) {
        // Nothing more can be said.
    }
}

} // namespace DISTRHO
