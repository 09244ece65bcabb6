#include "communication/delay.h"

#include "communication/w_delay.h"

void delay(double the_delay) {
    w_delay window;
    if (window.open(the_delay)) window.exec();
}
