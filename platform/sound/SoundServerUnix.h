#pragma once
// Whether a sound server answers on its socket ($PULSE_SERVER's, else the user's or the
// system's); a server on the network is taken to answer. Never blocks.

namespace platform {

bool serverAnswers();

} // namespace platform
