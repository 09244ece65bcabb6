/*
 * Binds lines to the stub library through VAXEL9_LIBRARY and opens the same library to reach its
 * recording state. It also points inifile into a temporary folder and routes message boxes to a
 * recorder; TearDown restores both, unsets the variable and drops the handle.
 */
#pragma once

#include "platform/globals.h"
#include "platform/messagebox.h"
#include "tests/communication/vaxel9_stub.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>

// Lines bound to the stub library, a folder for INI files with `inifile` in it, and every
// message box recorded.
class StubLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        setenv("VAXEL9_LIBRARY", VAXEL9_STUB_LIBRARY, 1);
        handle_ = dlopen(VAXEL9_STUB_LIBRARY, RTLD_NOW);
        ASSERT_NE(handle_, nullptr) << dlerror();
        auto* state =
            reinterpret_cast<decltype(&vaxel9StubState)>(dlsym(handle_, "vaxel9StubState"));
        ASSERT_NE(state, nullptr);
        // Takes the state the stub library keeps and then resets it, clearing what an earlier test
        // recorded or set while the library stayed loaded.
        stub = state();
        *stub = {};
        saved_inifile_ = inifile;
        inifile = iniPath("tap.ini");
        previous_ = pb::set_message_service(&messages);
    }

    void TearDown() override {
        pb::set_message_service(previous_);
        inifile = saved_inifile_;
        unsetenv("VAXEL9_LIBRARY");
        if (handle_) dlclose(handle_);
    }

    std::string iniPath(const char* name) const { return dir_.filePath(name).toStdString(); }
    void writeIni(const std::string& text) const { writeFile(inifile, text); }
    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
    }

    vaxel9_stub_state* stub = nullptr;
    pb::recording_message_service messages;

  private:
    QTemporaryDir dir_;
    void* handle_ = nullptr;
    std::string saved_inifile_;
    pb::message_service* previous_ = nullptr;
};
