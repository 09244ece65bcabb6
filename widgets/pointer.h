#pragma once

// The application's mouse pointer, over every window of the program.
namespace pb {

enum class pointer { Arrow, HourGlass };

void SetPointer(pointer p);
pointer Pointer();

} // namespace pb
