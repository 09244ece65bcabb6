/*
 * Packs one value into 16 bytes: kind_ tells what bytes_ holds, which is a short text's length
 * from 0 to 15, null, a number, a date, or a pointer to a heap string for a longer text. Copying
 * duplicates that string, and moving hands the pointer over and leaves the source null. Every
 * setter releases the old value first, so each heap string has exactly one owner.
 */
#pragma once

#include "platform/row_values.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pb {

// One value in 16 bytes, so that a row's values lie side by side in a few cache lines: texts
// of up to 15 bytes, numbers and dates in place, a longer text in a block of its own.
class stored_cell {
  public:
    stored_cell() noexcept = default;
    explicit stored_cell(const cell& value) { assign(value); }
    stored_cell(const stored_cell& other) { copy_from(other); }
    stored_cell(stored_cell&& other) noexcept { steal(other); }
    // The self check matters: release would otherwise delete a long text before copy_from read it.
    stored_cell& operator=(const stored_cell& other) {
        if (this != &other) {
            release();
            copy_from(other);
        }
        return *this;
    }
    stored_cell& operator=(stored_cell&& other) noexcept {
        if (this != &other) {
            release();
            steal(other);
        }
        return *this;
    }
    ~stored_cell() { release(); }

    bool null() const { return kind_ == null_kind; }
    std::optional<std::int64_t> whole() const {
        if (kind_ != number_kind) return std::nullopt;
        std::int64_t n;
        std::memcpy(&n, bytes_, sizeof n);
        return n;
    }
    std::optional<std::string_view> text() const {
        // A short text's view points into bytes_, and a long one's into the heap string; either
        // lasts only until the cell changes.
        if (kind_ <= short_limit)
            return std::string_view(reinterpret_cast<const char*>(bytes_), kind_);
        if (kind_ == long_text_kind) return std::string_view(*long_text());
        return std::nullopt;
    }
    std::optional<date> day() const {
        if (kind_ != date_kind) return std::nullopt;
        date d;
        std::memcpy(&d, bytes_, sizeof d);
        return d;
    }
    cell value() const;

    void set_null() {
        release();
        kind_ = null_kind;
    }
    void set_number(std::int64_t n) {
        release();
        std::memcpy(bytes_, &n, sizeof n);
        kind_ = number_kind;
    }
    void set_date(const date& d) {
        release();
        std::memcpy(bytes_, &d, sizeof d);
        kind_ = date_kind;
    }
    void set_text(std::string_view t) {
        release();
        if (t.size() <= short_limit) {
            std::memcpy(bytes_, t.data(), t.size());
            kind_ = static_cast<unsigned char>(t.size());
        } else {
            set_long_text(t);
        }
    }
    void assign(const cell& value);

  private:
    // Kinds 16 to 19 lie above every short length, so kind_ <= short_limit alone identifies a
    // short text; a 3-byte text has kind 3.
    static constexpr unsigned char short_limit = 15; // kinds 0 to 15: a text of that length
    static constexpr unsigned char null_kind = 16;
    static constexpr unsigned char number_kind = 17;
    static constexpr unsigned char date_kind = 18;
    static constexpr unsigned char long_text_kind = 19;

    std::string* long_text() const {
        std::string* s;
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the bytes hold the pointer itself
        std::memcpy(&s, bytes_, sizeof s);
        return s;
    }
    void set_long_text(std::string_view t);
    void release() {
        // Leaves the cell null, so a later release or destructor deletes nothing twice.
        if (kind_ == long_text_kind) delete long_text();
        kind_ = null_kind;
    }
    void copy_from(const stored_cell& other) {
        if (other.kind_ == long_text_kind) {
            set_long_text(*other.long_text());
        } else {
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            kind_ = other.kind_;
        }
    }
    // The raw bytes move whatever the kind; marking the source null keeps its destructor from
    // deleting a long text that is now owned here.
    void steal(stored_cell& other) {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        kind_ = other.kind_;
        other.kind_ = null_kind;
    }

    // alignas(8) together with the one-byte kind_ gives exactly 16 bytes, as checked below.
    alignas(8) unsigned char bytes_[15] = {};
    unsigned char kind_ = null_kind;
};

static_assert(sizeof(stored_cell) == 16);

} // namespace pb
