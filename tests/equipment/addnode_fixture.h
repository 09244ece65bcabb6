#pragma once

#include "equipment/w_addnode.h"
#include "fake_main_frame.h"
#include "tabulon/db_adressable.h"
#include "test_network.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// w_addnode on a fresh network of the current back end, with the main window's tree holding
// every input of the database under its parent's node (the root's children at the top).
class addnode_test : public ::testing::Test {
  protected:
    explicit addnode_test(const std::optional<std::string>& data = std::nullopt) : net(data) {}
    void SetUp() override;
    void TearDown() override;

    // Selects the input as the main program does and opens the window with the number, then
    // lets what the opening posted run.
    w_addnode& open(double parm, long g, long t);
    // The same on a record of the test's own, not necessarily in the database.
    w_addnode& open(double parm, const tabulon::tap_data& selected);

    tabulon::tap_data read(long g, long t);
    std::optional<std::string> stored(const std::string& column, long g, long t);
    std::string count(const std::string& where = "1=1");
    // The boxes shown since the last call, as "title: text".
    std::vector<std::string> boxes();

    testing_support::test_network net;
    tabulon::db_adressable db;
    fake_main_frame tree;
    std::unique_ptr<w_addnode> window;

  private:
    void load_children(pb::long_t parent_node, long g, long t);
    std::size_t boxes_seen_ = 0;
};

// What the operator does.
void type_into(pb::singlelineedit& edit, const std::string& text);
void type_into(pb::multilineedit& edit, const std::string& text);
void choose(pb::dropdownlist& list, const std::string& item);
std::vector<std::string> items(const pb::dropdownlist& list);
// Runs what the events posted so far.
void run_posted();
