// UTF-8 text cut, padded, spliced and filtered by UTF-16 code units: the u_ twins
// of the single-byte substring, padding and character functions.
#include "utf8_units.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>

using namespace tavro;
using namespace tavro::utf8;

namespace {

// A set of units as a bit map over all 65536 of them.
struct UnitSet {
    // 1024 words of 64 bits give each possible unit its own bit, so any UChar is a valid index and
    // no range check is needed.
    uint64_t bits[1024] = {};
    explicit UnitSet(const Units& u) {
        // The upper ten bits of a unit pick the word and the lower six the bit: 'A' is 65, so it
        // sets bit 1 of word 1. A unit that occurs twice just sets the same bit again.
        for (int32_t i = 0; i < u.size(); ++i) bits[u.data()[i] >> 6] |= uint64_t{1} << (u.data()[i] & 63);
    }
    bool has(UChar c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

// The text with only the units for which keep says true.
char* filter_units(const char* text, const char* chars, bool keep_members) {
    // With an empty chars the set is empty: removing members then leaves the text as it is, and
    // keeping only members leaves nothing.
    Units t, c;
    if (!from_utf8(text, t) || !from_utf8(chars, c)) return nullptr;
    const UnitSet set(c);
    Units out(max_result_units);
    // The loop ends as soon as the buffer reaches its limit, since later units could no longer
    // appear in the result.
    for (int32_t i = 0; i < t.size() && !out.full(); ++i)
        if (set.has(t.data()[i]) == keep_members) out.put(t.data()[i]);
    return out.failed() ? nullptr : result_utf8(out);
}

enum class Pad { left, right, center };

// Pads to width UTF-16 units by repeating fill. A text already that long, or an empty fill, comes
// back without padding; the text is not cut to width.
char* pad(const char* text, const char* fill, const ISC_LONG* width, Pad where) {
    if (any_null(text, fill, width)) return nullptr;
    Units t, f;
    if (!from_utf8(text, t) || !from_utf8(fill, f)) return nullptr;
    // Taken in 64 bits, because a width near the lowest ISC_LONG minus the text's size would
    // overflow 32 bits.
    const int64_t room = static_cast<int64_t>(*width) - t.size();
    if (f.size() == 0 || room <= 0) return result_utf8(t);
    int64_t before = 0, after = 0;
    switch (where) {
        case Pad::left: before = room; break;
        case Pad::right: after = room; break;
        case Pad::center:
            // An odd unit goes to the left: room 5 gives 3 before and 2 after.
            before = (room + 1) / 2;
            after = room / 2;
            break;
    }
    Units out(max_result_units);
    // Each side starts again at the first unit of fill, so "ab" over 3 units gives "aba". The
    // buffer's limit also bounds the cycle, so a huge width costs no more than a full buffer; left
    // padding that fills it leaves no place for the text.
    out.put_cycle(f.data(), f.size(), before);
    out.put(t.data(), t.size());
    out.put_cycle(f.data(), f.size(), after);
    return out.failed() ? nullptr : result_utf8(out);
}

// Moves the first unit by n in the direction of sign and returns that unit alone: "A" with 1 and
// sign 1 gives "B". An empty text starts from its terminating 0, the cast wraps modulo 65536, and
// a result of 0 becomes an empty text.
char* step_unit(const char* text, const ISC_SHORT* n, int sign) {
    if (any_null(text, n)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    return unit_result(static_cast<UChar>(t.data()[0] + sign * static_cast<int32_t>(*n)));
}

}  // namespace

TAVRO_EXPORT char* u_left(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    return result_utf8(t.data(), clamp_to(*n, t.size()));
}

TAVRO_EXPORT char* u_right(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    const int32_t k = clamp_to(*n, t.size());
    return result_utf8(t.data() + t.size() - k, k);
}

// start counts from 0: "hello" with start 1 and count 3 gives "ell". A negative start gives an
// empty text rather than being moved to 0.
TAVRO_EXPORT char* u_mid(const char* text, const ISC_LONG* start, const ISC_LONG* count) {
    if (any_null(text, start, count)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    if (*start < 0 || *count <= 0 || *start >= t.size()) return result_utf8(t.data(), 0);
    // The sum needs 64 bits: a count near the largest ISC_LONG, meaning the rest of the text,
    // would overflow with any larger start.
    const int32_t end = clamp_to(static_cast<int64_t>(*start) + *count, t.size());
    return result_utf8(t.data() + *start, end - *start);
}

TAVRO_EXPORT char* u_padleft(const char* text, const char* fill, const ISC_LONG* width) {
    return pad(text, fill, width, Pad::left);
}
TAVRO_EXPORT char* u_padright(const char* text, const char* fill, const ISC_LONG* width) {
    return pad(text, fill, width, Pad::right);
}
TAVRO_EXPORT char* u_padcenter(const char* text, const char* fill, const ISC_LONG* width) {
    return pad(text, fill, width, Pad::center);
}

// Removes the one unit at position, counted from 0: "abc" with 1 gives "ac". A position outside
// the text changes nothing, while an empty text gives NULL.
TAVRO_EXPORT char* u_strrm(const char* text, const ISC_LONG* position) {
    if (any_null(text, position) || *text == '\0') return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    if (*position < 0 || *position >= t.size()) return result_utf8(t);
    Units out(max_result_units);
    out.put(t.data(), *position);
    out.put(t.data() + *position + 1, t.size() - *position - 1);
    return out.failed() ? nullptr : result_utf8(out);
}

TAVRO_EXPORT char* u_reverse(const char* text) {
    if (any_null(text)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    std::reverse(t.data(), t.data() + t.size());
    return result_utf8(t);
}

TAVRO_EXPORT char* u_stripstring(const char* text, const char* chars) {
    if (any_null(text, chars)) return nullptr;
    return filter_units(text, chars, false);
}

TAVRO_EXPORT char* u_stripstringhold(const char* text, const char* chars) {
    if (any_null(text, chars)) return nullptr;
    return filter_units(text, chars, true);
}

TAVRO_EXPORT char* u_repeattrim(const char* text, const char* character) {
    if (any_null(text, character) || *character == '\0') return nullptr;
    Units t, c;
    if (!from_utf8(text, t) || !from_utf8(character, c)) return nullptr;
    const UChar u = c.data()[0];
    Units out(max_result_units);
    // Each unit is compared with its predecessor in the source, not in the output, so every run of
    // u shrinks to its first unit: "aaabaa" with "a" gives "aba".
    for (int32_t i = 0; i < t.size() && !out.full(); ++i)
        if (t.data()[i] != u || i == 0 || t.data()[i - 1] != u) out.put(t.data()[i]);
    return out.failed() ? nullptr : result_utf8(out);
}

// A negative count deletes nothing.
TAVRO_EXPORT char* u_strstuff(const char* text, const ISC_LONG* start, const ISC_LONG* count, const char* insert) {
    if (any_null(text, start, count, insert)) return nullptr;
    Units t, ins;
    if (!from_utf8(text, t) || !from_utf8(insert, ins)) return nullptr;
    const int32_t len = t.size();
    // start counts from 1, and 0 or less acts like 1. Beyond the end the whole text is kept and
    // the insert is appended.
    const int32_t keep = *start > len ? len : *start > 0 ? *start - 1 : 0;
    // For "abcdef" with start 3, count 2 and insert "XY", keep is 2 and resume is 4, which gives
    // "abXYef".
    const int32_t resume = clamp_to(static_cast<int64_t>(keep) + std::max<ISC_LONG>(*count, 0), len);
    Units out(max_result_units);
    out.put(t.data(), keep);
    out.put(ins.data(), ins.size());
    out.put(t.data() + resume, len - resume);
    return out.failed() ? nullptr : result_utf8(out);
}

TAVRO_EXPORT char* u_predecessor(const char* text, const ISC_SHORT* n) { return step_unit(text, n, -1); }
TAVRO_EXPORT char* u_successor(const char* text, const ISC_SHORT* n) { return step_unit(text, n, 1); }

TAVRO_EXPORT char* u_character(const ISC_LONG* code) {
    if (any_null(code)) return nullptr;
    // Only the low 16 bits count: 65601 gives "A", just as 65 does. Code 0 gives an empty text.
    return unit_result(static_cast<UChar>(static_cast<uint32_t>(*code) & 0xFFFF));
}

TAVRO_EXPORT ISC_LONG* u_ord(const char* text) {
    if (any_null(text)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    // An empty text gives 0, the terminator that from_utf8 writes. For a character outside the BMP
    // this is its lead surrogate, not the code point.
    return value_result<ISC_LONG>(t.data()[0]);
}

TAVRO_EXPORT ISC_LONG* u_stringlength(const char* text) {
    if (any_null(text)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    // Counts UTF-16 units, so a character outside the BMP counts as 2.
    return value_result<ISC_LONG>(t.size());
}

// Returns one line of at most width units from start, without the whitespace it breaks at. The
// caller moves start on for the next line.
TAVRO_EXPORT char* u_linewrap(const char* text, const ISC_LONG* start, const ISC_LONG* width) {
    if (any_null(text, start, width)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    const UChar* u = t.data();
    const int32_t len = t.size();
    const int32_t s = clamp_to(*start, len);
    const int32_t end = clamp_to(static_cast<int64_t>(s) + std::max<ISC_LONG>(*width, 0), len);
    if (end == len) return result_utf8(u + s, len - s);
    // The search begins at end itself, which is below len here, so a word that exactly fills the
    // width stays whole: "hello world" gives "hello" for width 5 and for width 8. Whitespace at s
    // is not a break, as it would give an empty line; with no break found, the line is cut at
    // width.
    for (int32_t i = end; i > s; --i)
        if (u_isspace(u[i])) return result_utf8(u + s, i - s);
    return result_utf8(u + s, end - s);
}

TAVRO_EXPORT char* u_convertsymbols(const char* text, const char* from, const char* to) {
    if (any_null(text, from, to)) return nullptr;
    Units t, f, o;
    if (!from_utf8(text, t) || !from_utf8(from, f) || !from_utf8(to, o)) return nullptr;
    // Each unit of from needs a partner in to; surplus units in to are ignored.
    if (f.size() > o.size()) return nullptr;
    // The first occurrence of a unit in `from` decides: pairs sorted by unit (stably,
    // so the first stays first) are looked up by binary search, which keeps long
    // texts against long lists far from quadratic.
    struct Pair {
        UChar from, to;
    };
    const int32_t fn = f.size();
    // The extra element keeps the size above zero for an empty from, where malloc could return
    // null and look like a failure.
    Pair* map = static_cast<Pair*>(std::malloc((static_cast<std::size_t>(fn) + 1) * sizeof(Pair)));
    if (!map) return nullptr;
    for (int32_t i = 0; i < fn; ++i) map[i] = Pair{f.data()[i], o.data()[i]};
    auto by_unit = [](const Pair& a, const Pair& b) { return a.from < b.from; };
    std::stable_sort(map, map + fn, by_unit);
    UChar* u = t.data();
    for (int32_t i = 0; i < t.size(); ++i) {
        const Pair* hit = std::lower_bound(map, map + fn, Pair{u[i], 0}, by_unit);
        // lower_bound may stop at a larger unit, hence the equality test. Each unit is mapped
        // once, so from "ab" to "bc" turns "ab" into "bc", not "cc".
        if (hit != map + fn && hit->from == u[i]) u[i] = hit->to;
    }
    std::free(map);
    return result_utf8(t);
}

// Returns the first run of non-whitespace at or after start, counted from 0; a start inside a word
// gives the rest of that word.
TAVRO_EXPORT char* u_findword(const char* text, const ISC_LONG* start) {
    if (any_null(text, start)) return nullptr;
    Units t;
    if (!from_utf8(text, t)) return nullptr;
    const UChar* u = t.data();
    const int32_t len = t.size();
    int32_t b = *start < 0 ? 0 : *start;
    // A start at or past the end gives NULL, but when only whitespace remains the result is an
    // empty text.
    if (b >= len) return nullptr;
    while (b < len && u_isspace(u[b])) ++b;
    int32_t e = b;
    while (e < len && !u_isspace(u[e])) ++e;
    return result_utf8(u + b, e - b);
}

#include "tavro_check.h"
#include "utf8_text.def"
