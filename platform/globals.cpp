/*
 * Defines the main program's globals with their starting values; scanning_period starts at one
 * second.
 */
#include "platform/globals.h"

pb::transaction sqlca;
std::string inifile;
bool debug_active = false;
bool serialport_mode_active = false;
bool fsk_mode_active = false;
bool scanning_started = false;
bool showunconnectedinput = false;
pb::long_t connection_mode = 0;
double scanning_period = 1.0;
pb::message_object message;
