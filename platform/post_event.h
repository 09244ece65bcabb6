#pragma once

#include <functional>

class QObject;

namespace pb {

// Runs the event after the current chain of events has ended, in posting order; dropped when
// the receiver is destroyed first.
void post(QObject* receiver, std::function<void()> event);

} // namespace pb
