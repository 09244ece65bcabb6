/*
 * Queues the event to run in the receiver's thread through Qt's queued invocation of a callable.
 */
#include "platform/post_event.h"

#include <QMetaObject>
#include <QObject>

namespace pb {

void post(QObject* receiver, std::function<void()> event) {
    QMetaObject::invokeMethod(receiver, std::move(event), Qt::QueuedConnection);
}

} // namespace pb
