// The program-wide report of an error that no operation handled: its text in an error box, and work goes on.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

// Shows the error's text in an error box through the dialogs service.
void ReportUnhandledError(const std::exception& error);
void ReportUnknownError();

// Wraps an event handler so that an error escaping it is reported and the event loop goes on. Connect
// window events through it: connect(button, &QPushButton::clicked, this, Guarded([this] { ... })).
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&... args) {
        try {
            // Signals hand on their arguments; a handler that takes none just ignores them.
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (const std::exception& error) {
            ReportUnhandledError(error);
        } catch (...) {
            ReportUnknownError();
        }
    };
}
