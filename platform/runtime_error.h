#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

// An error of the object model (a null object, an index out of bounds) stops the event that
// meets it; the event's caller reports it and the program goes on.
namespace pb {

class object_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void null_object(const std::string& what);

template <class T> T& deref(T* object, const std::string& what) {
    if (!object) null_object(what);
    return *object;
}

// Runs one event; an object-model error it meets is reported and the event's result is the
// fallback value.
void report(const object_error& e, const std::string& event_name);

template <class F> auto run_event(const std::string& event_name, F&& event) {
    using R = std::invoke_result_t<F>;
    try {
        return event();
    } catch (const object_error& e) {
        report(e, event_name);
        if constexpr (!std::is_void_v<R>) return R{};
    }
}

} // namespace pb
