#pragma once

// Waits the given number of seconds in a modal window that keeps the interface painting; no
// wait for zero or a negative time.
void delay(double the_delay);
