// The call frame shared by every entry point of tavro_udf and tavro_file: result
// blocks, NULL tests, bounded text output and the date codec workers.
#pragma once

#include <ibase.h>
#include <ib_util.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

// Entry points and exported workers: unmangled, visible, everything else hidden.
#define TAVRO_EXPORT extern "C" __attribute__((visibility("default")))

namespace tavro {

// Every result returned by pointer lives in a fresh block of this size, which the
// engine frees after copying the value (FREE_IT).
inline constexpr std::size_t result_block_size = 32768;
// The longest text a result may carry, so that its NUL still fits the block.
inline constexpr std::size_t max_text = result_block_size - 1;

// The most a function builds on the heap for a blob result. A replacement can
// multiply a blob's text 32767-fold; an allocation of gigabytes inside the server
// process could end it, so such a result is NULL instead.
inline constexpr std::size_t max_blob_result = std::size_t{256} << 20;

// Makes a blob result SQL NULL: the engine reads only the output record's handle.
inline void set_null_blob(BLOBCALLBACK out) {
    if (out) out->blob_handle = nullptr;
}

template <class T>
inline T* result_block() {
    return static_cast<T*>(ib_util_malloc(static_cast<long>(result_block_size)));
}

// The engine's own range of dates and times: 1 January 1 to 31 December 9999 as day
// numbers, and a time of day below 24:00:00. Parameters of a prepared statement reach
// a function unchecked, so any day number and any time word can arrive.
inline constexpr ISC_DATE first_engine_day = -678575;
inline constexpr ISC_DATE last_engine_day = 2973483;
inline constexpr ISC_TIME engine_day_units = 864000000;
constexpr bool date_in_range(ISC_DATE d) { return d >= first_engine_day && d <= last_engine_day; }
constexpr bool time_in_range(ISC_TIME t) { return t < engine_day_units; }
constexpr bool timestamp_in_range(const ISC_TIMESTAMP& ts) {
    return date_in_range(ts.timestamp_date) && time_in_range(ts.timestamp_time);
}

// An argument the function cannot take: SQL NULL, or a timestamp outside the engine's
// range, which has no calendar value and whose decoded fields would index past tables.
template <class P>
inline bool absent(const P* p) {
    return p == nullptr;
}
inline bool absent(const ISC_TIMESTAMP* p) { return p == nullptr || !timestamp_in_range(*p); }

// True when any argument is absent: the ordinary SQL NULL test, in one line.
template <class... P>
inline bool any_null(const P*... p) {
    return (absent(p) || ...);
}

// Stores a value at the start of a fresh result block.
template <class T>
inline T* value_result(T v) {
    T* r = result_block<T>();
    if (r) *r = v;
    return r;
}

// Copies at most max_text bytes of s into a fresh result block, NUL-terminated.
inline char* text_result(const char* s, std::size_t n) {
    char* r = result_block<char>();
    if (!r) return nullptr;
    if (n > max_text) n = max_text;
    std::memcpy(r, s, n);
    r[n] = '\0';
    return r;
}
inline char* text_result(const char* s) { return text_result(s, std::strlen(s)); }

// Appends text into a fixed buffer and silently stops at its capacity, so a
// result can never run past its block however long the pieces are.
class TextOut {
public:
    TextOut(char* buf, std::size_t capacity) : buf_(buf), cap_(capacity) {
        if (buf_ && cap_) buf_[0] = '\0';
    }
    void put(const char* s, std::size_t n) {
        if (!buf_ || !cap_) return;
        std::size_t room = cap_ - 1 - len_;
        if (n > room) n = room;
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
        buf_[len_] = '\0';
    }
    void put(const char* s) { put(s, std::strlen(s)); }
    void put(char c) { put(&c, 1); }
    std::size_t size() const { return len_; }
    bool full() const { return !buf_ || len_ + 1 >= cap_; }
    char* data() { return buf_; }

private:
    char* buf_;
    std::size_t cap_;
    std::size_t len_ = 0;
};

// A TextOut over a fresh result block.
inline TextOut text_block(char*& block) {
    block = result_block<char>();
    return TextOut(block, block ? result_block_size : 0);
}

// ---- Dates and times -------------------------------------------------------

// Gregorian leap year on the full year number.
constexpr bool is_leap_year(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Month length, month counted 1-12; any other month number has 31 days.
constexpr int intern_daysofmonth(long month, long year) {
    if (month == 2) return is_leap_year(year) ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
    return 31;
}

// The year of a broken-down time as a calendar year (tm_year counts from 1900).
inline long full_year(const std::tm& t) { return static_cast<long>(t.tm_year) + 1900; }

inline int daysoftsmonth(const std::tm& t) { return intern_daysofmonth(t.tm_mon + 1, full_year(t)); }

// Floor division and its non-negative remainder, for carries that must go the
// calendar's way below zero.
constexpr long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr long long floor_mod(long long a, long long b) { return a - floor_div(a, b) * b; }

// Broken-down time through the client's codec; whole seconds only.
inline std::tm decode_timestamp(const ISC_TIMESTAMP& ts) {
    std::tm t{};
    isc_decode_timestamp(&ts, &t);
    return t;
}

inline ISC_TIMESTAMP encode_timestamp(const std::tm& t) {
    ISC_TIMESTAMP ts{};
    std::tm copy = t;
    isc_encode_timestamp(&copy, &ts);
    return ts;
}

// Days from 1 January 1900 (day 0) to the date, the time of day ignored. From 1900
// on this is the sum of the year and month lengths; before 1900 it runs on into
// negative numbers, so differences across 1900 stay true.
inline long intern_dtime(const ISC_TIMESTAMP& ts) {
    constexpr long day_of_1900 = 15020;  // 1 January 1900 as an engine day number
    return static_cast<long>(ts.timestamp_date) - day_of_1900;
}

// 1 = Sunday ... 7 = Saturday.
inline int intern_dayofweek(const ISC_TIMESTAMP& ts) { return decode_timestamp(ts).tm_wday + 1; }
// 1 = 1 January.
inline int intern_dayofyear(const ISC_TIMESTAMP& ts) { return decode_timestamp(ts).tm_yday + 1; }

// The engine's TIMESTAMP covers the years 1 to 9999; a calendar move that leaves
// them has no value the engine could show.
constexpr bool year_in_range(long long full_year) { return full_year >= 1 && full_year <= 9999; }

// Rule T of the ages: min when minflag is 1 and v lies below it, else max when
// maxflag is 1 and v lies above it.
constexpr long long threshold_clamp(long long v, ISC_LONG min, ISC_LONG minflag, ISC_LONG max, ISC_LONG maxflag) {
    if (minflag == 1 && v < min) return min;
    if (maxflag == 1 && v > max) return max;
    return v;
}

// Moves a broken-down time by n seconds, carrying through every field. The count
// is 64-bit so callers' products of days or weeks never wrap; false when the
// result leaves the engine's range.
bool add_seconds_tm(std::tm& t, long long n);

// addseconds of the date workers: the moved timestamp in a result block, NULL when
// it leaves the engine's range.
ISC_TIMESTAMP* addseconds(const ISC_TIMESTAMP& ts, long long n);

}  // namespace tavro

// Encodes a broken-down time into a fresh result block.
TAVRO_EXPORT ISC_TIMESTAMP* gen_ib_date(struct tm* t);

// Engine time units (ten-thousandths of a second) in one day.
extern "C" __attribute__((visibility("default"))) const double msec_in_day;
