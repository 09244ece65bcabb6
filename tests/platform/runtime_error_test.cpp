#include "platform/array.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

namespace {

TEST(RuntimeError, StopsTheEventAndItsCallerReportsIt) {
    pb::recording_message_service boxes;
    auto* previous = pb::set_message_service(&boxes);
    int reached = 0;
    long answer = pb::run_event("clicked", [&]() -> long {
        pb::array<int> a;
        a.set(2, 5);
        ++reached;
        return a[3]; // out of bounds
    });
    pb::run_event("open", [&] {
        int* nothing = nullptr;
        pb::deref(nothing, "w_main_frame");
        ++reached;
    });
    pb::set_message_service(previous);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(reached, 1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[0].text.find("clicked"), std::string::npos);
    EXPECT_NE(boxes.shown[0].text.find("index 3"), std::string::npos);
    EXPECT_NE(boxes.shown[1].text.find("w_main_frame"), std::string::npos);
}

// Until a program installs a service nobody can answer a box: it is written to the error stream
// and takes its default button, so that a program without windows neither waits nor loses it.
TEST(MessageService, WithoutOneABoxGoesToTheErrorStreamWithItsDefaultButton) {
    auto* previous = pb::set_message_service(nullptr);
    testing::internal::CaptureStderr();
    const int answer = pb::MessageBox("Tap Manager", "The line is closed.", pb::icon::exclamation,
                                      pb::buttons::yesnocancel, 2);
    pb::run_event("open", [] { pb::null_object("w_main_frame"); });
    const std::string written = testing::internal::GetCapturedStderr();
    pb::set_message_service(previous);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(written, "[Tap Manager] The line is closed.\n"
                       "[Application Execution Error] Error in open:\n"
                       "Null object reference: w_main_frame\n");
}

TEST(RuntimeError, ArrayGrowsOnWriteOnly) {
    pb::array<int> a;
    EXPECT_THROW(a[1], pb::object_error);
    a.set(3, 7);
    EXPECT_EQ(a.upperbound(), 3);
    EXPECT_EQ(a[1], 0);
    EXPECT_THROW(a.set(0, 1), pb::object_error);
}

} // namespace
