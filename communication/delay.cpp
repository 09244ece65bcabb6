/*
 * Runs a modal w_delay only when open_event accepts the time.
 */
#include "communication/delay.h"

#include "communication/w_delay.h"

void delay(double the_delay) {
    w_delay window;
    if (window.open_event(the_delay)) window.exec();
}
