#pragma once

#include "platform/messagebox.h"

#include <gtest/gtest.h>

#include <string>

// The line showed exactly one box, under its title, with this text.
inline void expectOnlyMessage(const pb::recording_message_service& messages,
                              const std::string& text,
                              const std::string& title = "KYV Configuration") {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, title);
    EXPECT_EQ(messages.shown[0].text, text);
}
