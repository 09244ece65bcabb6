/*
 * Runs the device simulator from the command line: a lone "--help" prints the usage, unparsable
 * options print the parser's error and the usage with status 2, and a thrown exception ends with
 * status 1. Once built, the simulator's slave path is printed before run(), and SIGINT or SIGTERM
 * stop it through a file-level pointer.
 */
#include "tools/devicesim/device_simulator.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

namespace {

devicesim::DeviceSimulator* running = nullptr;

void stopRunning(int) {
    if (running != nullptr) running->stop();
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::cout << devicesim::deviceUsage;
        return 0;
    }
    std::string error;
    const auto options = devicesim::parseDeviceOptions(args, error);
    if (!options) {
        std::cerr << error << '\n' << devicesim::deviceUsage;
        return 2;
    }
    try {
        devicesim::DeviceSimulator device(
            *options, [](const std::string& line) { std::cout << line << std::endl; });
        std::cout << device.slavePath() << std::endl;
        running = &device;
        std::signal(SIGINT, stopRunning);
        std::signal(SIGTERM, stopRunning);
        device.run();
        // Cleared once run() has returned, so a late signal does not call stop() on the device
        // about to be destroyed.
        running = nullptr;
    } catch (const std::exception& failure) {
        std::cerr << "devicesim: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
