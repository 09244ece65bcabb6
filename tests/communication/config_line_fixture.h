#pragma once

#include "platform/array.h"
#include "platform/globals.h"
#include "platform/messagebox.h"
#include "tests/vaxel9/line_fixture.h"

#include <QTemporaryDir>

#include <fstream>
#include <string>

// Bytes as a char array from element 1.
inline pb::array<char> arrayOf(const std::string& bytes) {
    pb::array<char> chars;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        chars.set(static_cast<pb::long_t>(i + 1), bytes[i]);
    return chars;
}

// The configuration port on "COM1" with a 500 ms time-out, through a test INI file named by
// `inifile`, and every message box recorded.
class ConfigLineFixture : public LineFixture {
  protected:
    void SetUp() override {
        LineFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
        saved_inifile_ = inifile;
        inifile = dir_.filePath("tap.ini").toStdString();
        std::ofstream(inifile) << "[ZUN KO]\nCOM_PORT=COM1\nCOM_TIME_OUT=500\n";
        previous_ = pb::set_message_service(&messages);
    }

    void TearDown() override {
        pb::set_message_service(previous_);
        inifile = saved_inifile_;
        LineFixture::TearDown();
    }

    devicesim::DeviceSimulator& startSelector(devicesim::DeviceOptions options = {}) {
        options.role = devicesim::DeviceRole::Selector;
        return startDevice(options);
    }

    pb::recording_message_service messages;

  private:
    QTemporaryDir dir_;
    std::string saved_inifile_;
    pb::message_service* previous_ = nullptr;
};
