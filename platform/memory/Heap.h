#pragma once
// How the program's heap treats the few large blocks it uses for a while and lets go: a
// screenful of pixels for the overlay (the picture beneath it, the X server's reply that
// carries that picture, the blended drawing). They are to go back to the system when
// freed rather than stay with the process until the next reminder.

namespace platform {

// Called once, early in start-up.
void returnLargeBlocksToSystem();

// Gives the system back the pages of what was freed inside the heap, once a burst of
// short-lived blocks is over (start-up's resource data and decoding, a notification's):
// the heap keeps such pages otherwise, as they lie between blocks still in use.
void giveBackFreedMemory();

} // namespace platform
