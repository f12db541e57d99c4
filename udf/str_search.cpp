// Searching, replacing, filtering and comparing single-byte text, and picking
// words and fields out of it. Positions are byte offsets.
#include "str_search.h"

#include "str_tables.h"
#include "tavro_udf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace tavro;

namespace {

// Finds search in text from offset 'from', byte for byte or through StringUpTab.
// 'folded' holds text and search mapped through StringUpTab when case is ignored:
// the mapping is one byte for one byte and maps only NUL to 0, so a match there is
// exactly a strincomp match, found in linear time instead of len x slen steps.
struct Finder {
    const char* text;
    std::size_t len;
    const char* search;
    std::size_t slen;
    char* folded = nullptr;  // text, NUL, search: one heap buffer

    bool prepare(bool ignore_case) {
        if (!ignore_case) return true;
        folded = static_cast<char*>(std::malloc(len + slen + 2));
        if (!folded) return false;
        for (std::size_t i = 0; i < len; ++i)
            folded[i] = static_cast<char>(StringUpTab[static_cast<unsigned char>(text[i])]);
        folded[len] = '\0';
        char* s = folded + len + 1;
        for (std::size_t i = 0; i < slen; ++i)
            s[i] = static_cast<char>(StringUpTab[static_cast<unsigned char>(search[i])]);
        s[slen] = '\0';
        return true;
    }
    // Offset of the next match at or after 'from', or len when there is none.
    std::size_t next(std::size_t from) const {
        if (from > len || len - from < slen) return len;
        const char* hay = folded ? folded : text;
        const char* needle = folded ? folded + len + 1 : search;
        const void* hit = memmem(hay + from, len - from, needle, slen);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - hay) : len;
    }
    ~Finder() { std::free(folded); }
};

// Runs the replacement scan over a prepared finder, handing each copied run and
// each replacement to out, which returns false once it can take no more.
template <class Out>
void replace_scan(const Finder& f, const char* repl, std::size_t rlen, bool all, Out&& out) {
    if (f.slen == 0) return;  // an empty search gives the empty text
    std::size_t pos = 0;
    while (pos < f.len) {
        std::size_t hit = f.next(pos);
        if (!out(f.text + pos, hit - pos)) return;
        if (hit == f.len) return;
        if (!out(repl, rlen)) return;
        pos = hit + f.slen;
        if (!all) {
            out(f.text + pos, f.len - pos);
            return;
        }
    }
}

}  // namespace

// mode 0: an exact heap buffer of any length (the caller frees it); otherwise a
// result block, cut at 32767 characters.
char* intern_replacestring(const char* text, const char* search, const char* repl, const ISC_LONG* all,
                           const ISC_LONG* ignore_case, int mode) {
    if (any_null(text, search, repl, all, ignore_case)) return nullptr;
    const bool every = *all != 0;
    Finder f{text, std::strlen(text), search, std::strlen(search)};
    // Without its working buffer the result is unknown: NULL, not a wrong text.
    if (f.slen != 0 && !f.prepare(*ignore_case != 0)) return nullptr;
    const std::size_t rlen = std::strlen(repl);
    if (mode == 0) {
        // First the exact size, counted in 64 bits, then the copy.
        std::uint64_t size = 0;
        replace_scan(f, repl, rlen, every, [&](const char*, std::size_t n) {
            size += n;
            return true;
        });
        if (size > max_blob_result) return nullptr;
        char* r = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
        if (!r) return nullptr;
        std::size_t at = 0;
        replace_scan(f, repl, rlen, every, [&](const char* s, std::size_t n) {
            std::memcpy(r + at, s, n);
            at += n;
            return true;
        });
        r[at] = '\0';
        return r;
    }
    char* block;
    TextOut out = text_block(block);
    replace_scan(f, repl, rlen, every, [&](const char* s, std::size_t n) {
        out.put(s, n);
        return !out.full();
    });
    return block;
}

int findchar(int c, const char* set) {
    if (!set) return 0;
    const char ch = static_cast<char>(c);
    if (ch == '\0') return 0;
    return std::strchr(set, ch) ? -1 : 0;
}

namespace {

// Offset of the first occurrence of pat in text, -1 when there is none; an empty
// pattern occurs at 0.
long first_offset(const char* text, const char* pat) {
    const char* hit = std::strstr(text, pat);
    return hit ? static_cast<long>(hit - text) : -1;
}

ISC_LONG* offset_or_null(long at) { return at < 0 ? nullptr : value_result<ISC_LONG>(static_cast<ISC_LONG>(at)); }

// The text keeping (hold) or dropping the bytes found in set.
char* filter(const char* text, const char* set, bool hold) {
    bool in_set[256] = {};
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(set); *s; ++s) in_set[*s] = true;
    char* block;
    TextOut out = text_block(block);
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t; ++t)
        if (in_set[*t] == hold) out.put(static_cast<char>(*t));
    return block;
}

// Non-overlapping occurrences, left to right; NULL for an empty text or pattern.
ISC_LONG* count_occurrences(const char* text, const char* pat) {
    if (!*text || !*pat) return nullptr;
    const std::size_t plen = std::strlen(pat);
    long long n = 0;
    for (const char* p = std::strstr(text, pat); p; p = std::strstr(p + plen, pat)) ++n;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(n));
}

// The next word character at or after start, -1 if none: alphanumeric, or an
// apostrophe inside a word (after a byte that is not white space, not at start).
long word_index(const char* text, ISC_LONG start) {
    const std::size_t len = std::strlen(text);
    // A negative start would scan before the text: it counts from the beginning.
    const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    for (std::size_t i = from; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (is_alnum(c)) return static_cast<long>(i);
        if (c == '\'' && i > from && !is_white(static_cast<unsigned char>(text[i - 1]))) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace

TAVRO_EXPORT ISC_LONG* substr(const char* text, const char* pat) {
    if (any_null(text, pat)) return nullptr;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(first_offset(text, pat)));
}

TAVRO_EXPORT ISC_LONG* strsub(const char* pat, const char* text) { return substr(text, pat); }

TAVRO_EXPORT ISC_LONG* substrnull(const char* text, const char* pat) {
    if (any_null(text, pat)) return nullptr;
    return offset_or_null(first_offset(text, pat));
}

TAVRO_EXPORT ISC_LONG* strsubnull(const char* pat, const char* text) { return substrnull(text, pat); }

TAVRO_EXPORT ISC_LONG* strpos(const char* pat, const char* text) {
    if (any_null(pat, text)) return nullptr;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(first_offset(text, pat) + 1));
}

TAVRO_EXPORT char* replace(const char* text, const char* search, const char* repl) {
    const ISC_LONG all = 1, exact = 0;
    return intern_replacestring(text, search, repl, &all, &exact, 1);
}

TAVRO_EXPORT char* replacestring(const char* text, const char* search, const char* repl, const ISC_LONG* all,
                                 const ISC_LONG* ignore_case) {
    return intern_replacestring(text, search, repl, all, ignore_case, 1);
}

TAVRO_EXPORT char* stripstring(const char* text, const char* set) {
    if (any_null(text, set)) return nullptr;
    return filter(text, set, false);
}

TAVRO_EXPORT char* stripstringhold(const char* text, const char* set) {
    if (any_null(text, set)) return nullptr;
    return filter(text, set, true);
}

TAVRO_EXPORT char* digits(const char* text) {
    if (any_null(text)) return nullptr;
    return filter(text, "0123456789", true);
}

TAVRO_EXPORT char* convertsymbols(const char* text, const char* from, const char* to) {
    if (any_null(text, from, to)) return nullptr;
    const std::size_t flen = std::strlen(from);
    if (flen > std::strlen(to)) return nullptr;
    // Each byte maps by its first occurrence in from.
    unsigned char map[256];
    bool seen[256] = {};
    for (int b = 0; b < 256; ++b) map[b] = static_cast<unsigned char>(b);
    for (std::size_t i = 0; i < flen; ++i) {
        const unsigned char b = static_cast<unsigned char>(from[i]);
        if (!seen[b]) map[b] = static_cast<unsigned char>(to[i]), seen[b] = true;
    }
    char* block;
    TextOut out = text_block(block);
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t; ++t) {
        out.put(static_cast<char>(map[*t]));
    }
    return block;
}

TAVRO_EXPORT ISC_LONG* stringcount(const char* text, const char* pat) {
    if (any_null(text, pat)) return nullptr;
    return count_occurrences(text, pat);
}

TAVRO_EXPORT ISC_LONG* r_stringcount(const char* pat, const char* text) { return stringcount(text, pat); }

TAVRO_EXPORT ISC_LONG* equalstring(const char* a, const char* b) {
    if (any_null(a, b)) return nullptr;
    return value_result<ISC_LONG>(std::strcmp(a, b) == 0 ? 1 : 0);
}

TAVRO_EXPORT ISC_LONG* r_strcmp(const char* a, const char* b) {
    if (any_null(a, b)) return nullptr;
    // The difference of the first differing bytes, unsigned, as glibc's strcmp gives it.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) ++x, ++y;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(*x) - static_cast<ISC_LONG>(*y));
}

TAVRO_EXPORT char* findword(const char* text, const ISC_LONG* start) {
    if (any_null(text, start)) return nullptr;
    const std::size_t len = std::strlen(text);
    if (*start < 0 || static_cast<std::size_t>(*start) >= len) return nullptr;
    const char* p = text + *start;
    while (*p == ' ') ++p;
    const char* e = p;
    while (*e && *e != ' ') ++e;
    return text_result(p, static_cast<std::size_t>(e - p));
}

TAVRO_EXPORT char* findnthword(const char* text, const ISC_LONG* n) {
    if (any_null(text, n)) return nullptr;
    long long k = *n;
    const char* p = text;
    while (*p && k >= 0) {
        while (*p == ' ') ++p;
        if (k > 0)
            while (*p && *p != ' ') ++p;
        --k;
    }
    const char* e = p;
    while (*e && *e != ' ') ++e;
    if (e == p) return nullptr;
    return text_result(p, static_cast<std::size_t>(e - p));
}

TAVRO_EXPORT ISC_LONG* findwordindex(const char* text, const ISC_LONG* start) {
    if (any_null(text, start)) return nullptr;
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(word_index(text, *start)));
}

TAVRO_EXPORT ISC_LONG* findwordindexnull(const char* text, const ISC_LONG* start) {
    if (any_null(text, start)) return nullptr;
    return offset_or_null(word_index(text, *start));
}

TAVRO_EXPORT ISC_LONG* wordcount(const char* text) {
    if (any_null(text)) return nullptr;
    long long n = 0;
    bool in_word = false;
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t; ++t) {
        const bool white = is_white(*t);
        if (!white && !in_word) ++n;
        in_word = !white;
    }
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(n));
}

TAVRO_EXPORT ISC_LONG* r_wordcount(const char* text, const char* delims, const ISC_LONG* mode) {
    if (any_null(text, delims, mode)) return nullptr;
    bool delim[256] = {};
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(delims); *d; ++d) delim[*d] = true;
    long long n = 0;
    if (*mode != 0) {
        n = 1;
        for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t; ++t) n += delim[*t];
    } else {
        bool in_word = false;
        for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t; ++t) {
            if (!delim[*t] && !in_word) ++n;
            in_word = !delim[*t];
        }
    }
    return value_result<ISC_LONG>(static_cast<ISC_LONG>(n));
}

TAVRO_EXPORT char* wordnum(const char* text, const ISC_LONG* n, const char* delims, const ISC_LONG* mode) {
    if (any_null(text, n, delims, mode)) return nullptr;
    bool delim[256] = {};
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(delims); *d; ++d) delim[*d] = true;
    auto is_delim = [&](const char* p) { return delim[static_cast<unsigned char>(*p)]; };
    const char* p = text;
    if (*n >= 1) {
        for (ISC_LONG k = 1;; ++k) {
            if (*mode == 0)
                while (*p && is_delim(p)) ++p;
            if (!*p && *mode == 0) break;  // no such word
            const char* e = p;
            while (*e && !is_delim(e)) ++e;
            if (k == *n) return text_result(p, static_cast<std::size_t>(e - p));
            if (!*e) break;  // no such field
            p = e + 1;
        }
    }
    return text_result("", 0);
}

TAVRO_EXPORT char* stringlistitem(const char* list, const char* key) {
    if (any_null(list, key)) return nullptr;
    const std::size_t klen = std::strlen(key);
    char* pattern = static_cast<char*>(std::malloc(klen + 3));
    if (!pattern) return nullptr;
    pattern[0] = '"';
    std::memcpy(pattern + 1, key, klen);
    pattern[klen + 1] = '=';
    pattern[klen + 2] = '\0';
    const char* hit = std::strstr(list, pattern);
    std::free(pattern);
    if (!hit) return nullptr;
    const char* from = hit + 1;
    const char* end = std::strchr(from, '"');
    return text_result(from, end ? static_cast<std::size_t>(end - from) : std::strlen(from));
}

#include "tavro_check.h"
#include "str_search.def"
