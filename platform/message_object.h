#pragma once

// The run time's message object: the number a window is opened with and the number a response
// window closes with travel in DoubleParm.
namespace pb {

struct message_object {
    double DoubleParm = 0;
};

} // namespace pb
