#pragma once

#include "platform/message_object.h"
#include "platform/transaction.h"

#include <string>

// The main program's globals that the libraries read and set.
extern pb::transaction sqlca;
extern std::string inifile;
extern bool debug_active;
extern bool serialport_mode_active;
extern bool fsk_mode_active;
extern bool scanning_started;
extern bool showunconnectedinput;
extern pb::long_t connection_mode;
extern double scanning_period; // seconds
extern pb::message_object message;
