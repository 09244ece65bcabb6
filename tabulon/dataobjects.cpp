/*
 * Each function builds one table description on its first call, as a function-local static that
 * C++ initializes once. It returns a reference that stays valid until the program ends. A
 * description lists the table's columns in order, each with its type, maximum length and whether
 * it belongs to the key. The col enum in the header numbers d_system_vmx's columns from 1 in this
 * same order.
 */
#include "tabulon/dataobjects.h"

namespace tabulon {

namespace {

// Numbers carry no length, so it is 0.
pb::column_def number(const char* name, bool key = false) {
    return {name, pb::coltype::decimal, 0, key};
}
pb::column_def text(const char* name, int length, bool key = false) {
    return {name, pb::coltype::text, length, key};
}

} // namespace

const pb::dataobject& d_system_vmx() {
    // Inserting or moving a column here shifts every col position after it, so the enum must
    // change with it. The key is group and tap number together. The date column is spelled out
    // because neither helper makes a day column.
    static const pb::dataobject d{"d_system_vmx",
                                  "system_vmx",
                                  {number("sys_group_no", true),
                                   number("sys_tap_no", true),
                                   text("sys_tech_detail", 80),
                                   number("sys_level"),
                                   number("sys_weight"),
                                   {"sys_up_date", pb::coltype::day, 0, false},
                                   text("sys_alias1", 80),
                                   text("sys_alias2", 80),
                                   text("sys_alias3", 80),
                                   text("sys_address", 120),
                                   text("sys_status", 10),
                                   text("equipment_type", 10),
                                   text("couleur", 30),
                                   number("parent_kyv_qvr_group_no"),
                                   number("parent_kyv_qvr_tap_no"),
                                   text("base_status", 10),
                                   text("user_field1", 120),
                                   text("user_field2", 120),
                                   text("user_field3", 120)}};
    return d;
}

const pb::dataobject& d_equipment() {
    static const pb::dataobject d{"d_equipment",
                                  "equipment",
                                  {text("equipment_type", 10, true), text("equipment_alias", 20),
                                   text("equipment_desc", 80)}};
    return d;
}

const pb::dataobject& d_control() {
    static const pb::dataobject d{
        "d_control",
        "control",
        {text("control_port", 80, true), text("control_desc", 80), text("control_alias", 20)}};
    return d;
}

const pb::dataobject& d_status() {
    static const pb::dataobject d{
        "d_status",
        "status",
        {text("status_type", 10, true), text("status_desc", 80), text("status_alias", 80)}};
    return d;
}

// Both columns form the key, here and in d_equipment_control, so only the pair is unique.
const pb::dataobject& d_type_status() {
    static const pb::dataobject d{
        "d_type_status",
        "type_status",
        {text("status_type", 10, true), text("equipment_type", 10, true)}};
    return d;
}

const pb::dataobject& d_equipment_control() {
    static const pb::dataobject d{
        "d_equipment_control",
        "equipment_control",
        {text("equipment_type", 10, true), text("control_port", 80, true)}};
    return d;
}

} // namespace tabulon
