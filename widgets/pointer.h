#pragma once

// The application's mouse pointer, over every window of the program.
namespace pb {

enum class pointer { Arrow, HourGlass };

void SetPointer(pointer p);
pointer Pointer();

// From now on the pointer is the hourglass while the program waits for the database, and then
// what it was before.
void ShowHourGlassWhileTheDatabaseWaits();

} // namespace pb
