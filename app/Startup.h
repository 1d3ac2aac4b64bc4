#pragma once
// Start-up and shutdown of the program.

namespace platform {
class Application;
}

namespace app {

// Creates the three windows, hidden, in their order; the first becomes the main window.
void createForms();
// Destroys them again (the last step of the exit sequence).
void destroyForms();

// The start-up sequence after the application object exists: theme, title, windows,
// then the event loop and the exit sequence. Returns the exit code.
int run(platform::Application& application);

} // namespace app
