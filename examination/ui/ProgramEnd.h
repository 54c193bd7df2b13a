// Ending the program from a window when it cannot go on (the instrument cannot be reached at start-up):
// every window is closed and the event loop stops once the current event is over. Tests record the request.
#pragma once

#include <functional>

// Asks the program to end after the current event; nothing happens at once.
void RequestProgramEnd();

// For tests: while it lives, a request calls the function instead of ending the program.
class TProgramEndScope {
public:
    explicit TProgramEndScope(std::function<void()> onRequest);
    ~TProgramEndScope();
    TProgramEndScope(const TProgramEndScope&) = delete;
    TProgramEndScope& operator=(const TProgramEndScope&) = delete;

private:
    std::function<void()> FPrevious;
};
