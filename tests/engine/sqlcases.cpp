// Runs a file of SQL cases against a fresh embedded Firebird database into which
// the generated declaration scripts have been run, and compares every result with
// its expected text.
// The declared database is made once per key (scripts, character sets, engine
// root) as a template under <work-dir>/../templates and copied for each run.
//
//   sqlcases <firebird-root> <work-dir> <cases-file> <declaration.sql>...
//
// Case file lines:
//   expr => expected          SELECT expr FROM RDB$DATABASE (or expr itself when it
//                             is a SELECT or WITH), all rows and columns compared
//                             (a whole result NULL may also be written <null>)
//   ! statement               executed and committed (DDL, DML)
//   @database-charset CS      default character set of the fresh database (NONE)
//   @connection-charset CS    character set of the connection (UTF8)
//   @environment NAME=VALUE   set in the process before the engine starts, e.g. TZ
//                             for cases whose results are local times
//   $ command => expected     a shell command run outside the engine, its standard
//                             output (trimmed) compared, e.g. a digest of a file
//   ${TMPDIR} in any line     a fresh private directory, removed at the end, for
//                             cases that have the engine write files
//   @call-every-function      calls every function the scripts declare once, by its
//                             SQL name unquoted and with NULL in every argument; any
//                             error (a name the parser refuses, a failed call) fails
//   @udr-expect TEXT          the next case's expected text through the UDR
//                             declarations, where that form cannot give the legacy one
//   @engine-expect V TEXT     the next case's expected text on engine major version V
//                             (both forms), where that engine itself behaves otherwise
//   @engine-udr-expect V TEXT the same for the UDR form on engine V only; it wins
//                             over @engine-expect and @udr-expect
//   @engines V[,V...]         the file holds for these engine major versions only;
//                             run against another engine it fails with status 2
//   @udr-module               the file makes UDR declarations of its own: a build
//                             without the UDR module leaves it out (tests/CMakeLists.txt)
//   # comment, blank lines
// Parameters: in a case's expression, ?ts(day,time), ?date(day), ?time(word),
// ?int(n) and ?double(x) (x may be nan, inf, -inf) become statement parameters bound
// with exactly these raw values, unchecked, as a client may send them; ?null is a
// NULL parameter of the type the statement describes.
// Values print as: NULL; numbers in shortest round-trip form; timestamps as
// YYYY-MM-DD HH:MM:SS.ffff; text and blobs between single quotes, exactly as the
// connection receives them; OCTETS text as x'..' hex; columns joined by " | ",
// rows by " ; ". A failing statement prints as ERROR: <engine message>.
// With TAVRO_SQLCASES_UDR set (the UDR declarations), an error's call site is left
// out of the comparison: the legacy engine says "UDF: F", the UDR one "At function 'F'"
// (Firebird 6: At function "PUBLIC"."F"); so it is on Firebird 2.5, which says none.
#include <ibase.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// Each fb_interpret call formats one entry of the status vector and moves p to the next, returning
// 0 at the end. Several entries are joined by " / ", the separator at which without_call_site
// splits them again.
std::string engine_message(const ISC_STATUS* status) {
    std::string msg;
    char buf[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!msg.empty()) msg += " / ";
        msg += buf;
    }
    return msg;
}

// One attachment and one status vector, shared by main and Runner. Each engine call given st
// overwrites it, so a message has to be taken before the next such call.
struct Db {
    isc_db_handle db = 0;
    ISC_STATUS_ARRAY st{};

    // An error vector starts with the argument tag 1 followed by a nonzero code; after success the
    // code is 0. query uses this to tell an engine error from its own check of the parameter
    // count.
    bool failed() const { return st[0] == 1 && st[1] != 0; }
};

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Only s is folded to upper case, so w must be given in capitals. The character after the word
// must not be a letter or digit: "select(1)" matches SELECT, "selected" does not.
bool starts_with_word(const std::string& s, const char* w) {
    std::size_t n = std::strlen(w);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != w[i]) return false;
    return s.size() == n || !std::isalnum(static_cast<unsigned char>(s[n]));
}

std::string format_double(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the length comes from r.ptr. The shortest form of a
    // double fits easily in 64 bytes: 0.1 gives "0.1", and NaN gives "nan".
    return std::string(buf, r.ptr);
}

// The engine sends NUMERIC and DECIMAL values as integers with a power of ten beside them: 1234
// with scale -2 is printed as 12.34. The work is done on digits, so no rounding can creep in.
std::string format_scaled(long long v, int scale) {
    if (scale >= 0) {
        std::string s = std::to_string(v);
        return s + std::string(scale, '0');
    }
    bool neg = v < 0;
    // Negating in unsigned arithmetic keeps the lowest 64-bit value valid, whose magnitude does
    // not fit in a long long.
    unsigned long long u = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(u);
    std::size_t places = static_cast<std::size_t>(-scale);
    // Zeros are added until one digit stands before the point: 5 with scale -2 becomes "005",
    // which is then cut into "0" and "05" to give 0.05.
    if (digits.size() <= places) digits = std::string(places - digits.size() + 1, '0') + digits;
    return (neg ? "-" : "") + digits.substr(0, digits.size() - places) + "." + digits.substr(digits.size() - places);
}

// ISC_TIME counts ten-thousandths of a second, so an hour is 36000000 and a minute 600000.
// 452967890 gives 12:34:56.7890. The hour is not reduced modulo 24, so a raw value of 864000000
// shows as 24:00:00.0000.
std::string format_time(ISC_TIME t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%04u", t / 36000000u, t / 600000u % 60, t / 10000u % 60,
                  t % 10000u);
    return buf;
}

std::string format_date(ISC_DATE d) {
    std::tm t{};
    isc_decode_sql_date(&d, &t);
    char buf[32];
    // The decoded tm counts years from 1900 and months from 0. Day 0 decodes to year -42, month
    // 10, day 17, which prints as 1858-11-17.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

std::string hex(const char* p, std::size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "x'";
    for (std::size_t i = 0; i < n; ++i) {
        // Where char is signed, a byte above 7F would be negative and index outside the digit
        // table, hence the unsigned copy.
        unsigned char c = static_cast<unsigned char>(p[i]);
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s + "'";
}

// A statement parameter with the raw bytes a client would send.
struct Param {
    int type = 0;  // SQL_* type, 0 for NULL
    std::size_t size = 0;
    // Eight bytes are enough for the widest types used here, ISC_TIMESTAMP and double.
    char raw[8] = {};
};

// T must be a plain type of at most 8 bytes, since its bytes are copied straight into raw. Its
// size later becomes the length given to the engine.
template <class T>
Param raw_param(int type, T v) {
    Param p;
    p.type = type;
    p.size = sizeof v;
    std::memcpy(p.raw, &v, sizeof v);
    return p;
}

// Base 0 lets a case write hexadecimal: 0x10 is 16, and 010 is octal 8. Text that does not start
// with a number throws, which take_params turns into a message.
long long parse_int(const std::string& s) { return std::stoll(trim(s), nullptr, 0); }

// A number too large for a double, such as 1e999, makes stod throw, so infinity has to be asked
// for by its word.
double parse_double(const std::string& t) {
    std::string s = trim(t);
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
    return std::stod(s);
}

// Replaces every ?kind(args) of the expression by ? and collects the parameters;
// false with a message for a form it does not know.
bool take_params(std::string& expr, std::vector<Param>& out, std::string& err) {
    // The rewritten text is built apart and replaces expr only on success. "f(?int(5), ?null)"
    // becomes "f(?, ?)" with two parameters, pushed in the order of their marks because the engine
    // binds them by position.
    std::string sql;
    bool quoted = false;
    for (std::size_t i = 0; i < expr.size(); ++i) {
        // Question marks inside a string literal are copied as they are. A doubled quote flips the
        // flag twice, so the scan is still inside the literal after it.
        if (expr[i] == '\'') quoted = !quoted;
        if (quoted || expr[i] != '?') {
            sql += expr[i];
            continue;
        }
        std::size_t open = expr.find('(', i);
        std::string kind = expr.substr(i + 1, open == std::string::npos ? std::string::npos : open - i - 1);
        // This test comes before the search for a closing parenthesis because ?null takes none;
        // any "(" found above may then belong to later text.
        if (expr.compare(i + 1, 4, "null") == 0) {
            out.push_back(Param{});
            sql += '?';
            // Four steps reach the last letter of null, and the loop's own increment passes it.
            i += 4;
            continue;
        }
        // The first ")" ends the parameter, so its arguments cannot contain parentheses
        // themselves.
        std::size_t close = open == std::string::npos ? open : expr.find(')', open);
        if (close == std::string::npos) {
            err = "unclosed parameter";
            return false;
        }
        std::vector<std::string> args;
        std::stringstream ss(expr.substr(open + 1, close - open - 1));
        // An empty list such as ?int() yields no arguments at all and ends up in the
        // unknown-parameter branch.
        for (std::string a; std::getline(ss, a, ',');) args.push_back(a);
        try {
            if (kind == "ts" && args.size() == 2) {
                ISC_TIMESTAMP ts;
                ts.timestamp_date = static_cast<ISC_DATE>(parse_int(args[0]));
                // The narrowing cast keeps the low 32 bits, so -1 becomes 4294967295, a time no
                // clock has but one that a client could send.
                ts.timestamp_time = static_cast<ISC_TIME>(parse_int(args[1]));
                out.push_back(raw_param(SQL_TIMESTAMP, ts));
            } else if (kind == "date" && args.size() == 1) {
                out.push_back(raw_param(SQL_TYPE_DATE, static_cast<ISC_DATE>(parse_int(args[0]))));
            } else if (kind == "time" && args.size() == 1) {
                out.push_back(raw_param(SQL_TYPE_TIME, static_cast<ISC_TIME>(parse_int(args[0]))));
            } else if (kind == "int" && args.size() == 1) {
                out.push_back(raw_param(SQL_LONG, static_cast<ISC_LONG>(parse_int(args[0]))));
            } else if (kind == "double" && args.size() == 1) {
                out.push_back(raw_param(SQL_DOUBLE, parse_double(args[0])));
            } else {
                err = "unknown parameter ?" + kind;
                return false;
            }
        } catch (...) {
            // Conversions that throw, for text that is no number or a value out of range, fail
            // this one case instead of ending the run.
            err = "bad parameter value in ?" + kind;
            return false;
        }
        sql += '?';
        i = close;
    }
    expr = sql;
    return true;
}

// Gives each statement a transaction of its own, so a case sees what earlier "!" lines committed.
// It borrows the Db, which must outlive it and stay attached, and reports errors through the Db's
// status vector.
class Runner {
public:
    Runner(Db& d) : d_(d) {}

    bool exec(const std::string& sql, std::string& err) {
        isc_tr_handle tr = 0;
        if (isc_start_transaction(d_.st, &tr, 1, &d_.db, 0, nullptr)) return fail(err);
        if (isc_dsql_execute_immediate(d_.st, &d_.db, &tr, 0, sql.c_str(), 3, nullptr)) {
            // The message is taken before the rollback, which writes to the same status vector and
            // would wipe it out.
            err = engine_message(d_.st);
            isc_rollback_transaction(d_.st, &tr);
            return false;
        }
        // The engine puts off part of the work of DDL until commit, so a faulty declaration may be
        // reported only here.
        if (isc_commit_transaction(d_.st, &tr)) return fail(err);
        return true;
    }

    // The whole result of a query as one line of text.
    std::string query(const std::string& sql, const std::vector<Param>& params = {}) {
        std::string out, err;
        isc_tr_handle tr = 0;
        isc_stmt_handle stmt = 0;
        if (isc_start_transaction(d_.st, &tr, 1, &d_.db, 0, nullptr)) return "ERROR: " + engine_message(d_.st);
        // Room for 64 columns. sqln tells the engine this capacity, and after the prepare sqld
        // holds the number of columns the statement really has.
        std::vector<char> sqlda_mem(XSQLDA_LENGTH(64));
        XSQLDA* da = reinterpret_cast<XSQLDA*>(sqlda_mem.data());
        da->version = SQLDA_VERSION1;
        da->sqln = 64;
        // The chain stops at the first call that fails, which leaves that call's error in the
        // status vector for the message below.
        bool ok = !isc_dsql_allocate_statement(d_.st, &d_.db, &stmt) &&
                  !isc_dsql_prepare(d_.st, &tr, &stmt, 0, sql.c_str(), 3, da) && da->sqld <= 64;
        std::vector<char> in_mem(XSQLDA_LENGTH(64));
        XSQLDA* in = reinterpret_cast<XSQLDA*>(in_mem.data());
        in->version = SQLDA_VERSION1;
        in->sqln = 64;
        // The descriptor needs writable pointers to the values, so they point into this copy,
        // which has to live until the statement has been executed.
        std::vector<Param> bound = params;
        std::vector<short> in_inds(64);
        if (ok && !params.empty()) {
            // Describing the parameters fills in their types. Their number must equal that of the
            // collected values, or the loop would pair marks with missing ones.
            ok = !isc_dsql_describe_bind(d_.st, &stmt, 1, in) && in->sqld == static_cast<short>(params.size());
            for (int i = 0; ok && i < in->sqld; ++i) {
                XSQLVAR& v = in->sqlvar[i];
                Param& p = bound[i];
                // A negative indicator means NULL; the engine then does not read the data pointer.
                in_inds[i] = p.type == 0 ? -1 : 0;
                v.sqlind = &in_inds[i];
                if (p.type == 0) {
                    // The low bit of sqltype says that the indicator is in use. The rest of the
                    // type stays as described, since a NULL has no type of its own here.
                    v.sqltype |= 1;
                    continue;
                }
                // The described type is replaced by the raw value's own, and the engine converts
                // from that. This is how the bytes arrive unaltered by the client side.
                v.sqltype = static_cast<short>(p.type | 1);
                v.sqllen = static_cast<short>(p.size);
                // A described scale would shift the value: ?int(5) against a NUMERIC(9,2)
                // parameter must mean 5, not 0.05.
                v.sqlscale = 0;
                v.sqldata = p.raw;
            }
            if (!ok && !d_.failed()) return "ERROR: the statement has another number of parameters";
        }
        std::vector<std::vector<char>> bufs;
        std::vector<short> inds(64);
        if (ok) {
            bufs.resize(da->sqld);
            for (int i = 0; i < da->sqld; ++i) {
                XSQLVAR& v = da->sqlvar[i];
                // VARCHAR data is preceded by a two-byte length that sqllen leaves out, and eight
                // bytes are spare: a VARCHAR of 10 bytes gets 20.
                std::size_t len = v.sqllen + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0) + 8;
                bufs[i].assign(len, 0);
                v.sqldata = bufs[i].data();
                // The descriptor keeps pointers into bufs and inds, so neither may be resized once
                // this loop has run.
                v.sqlind = &inds[i];
            }
            ok = !isc_dsql_execute(d_.st, &tr, &stmt, 1, params.empty() ? nullptr : in);
        }
        int rows = 0;
        while (ok) {
            ISC_STATUS rc = isc_dsql_fetch(d_.st, &stmt, 1, da);
            // Fetch returns 100 when there are no more rows; other nonzero codes are errors.
            if (rc == 100) break;
            if (rc) {
                ok = false;
                break;
            }
            if (rows++) out += " ; ";
            for (int i = 0; i < da->sqld; ++i) {
                if (i) out += " | ";
                // Values are formatted while the transaction is open, because a blob column holds
                // only an id that must still be opened within it.
                out += value(da->sqlvar[i], tr);
            }
        }
        // Rows gathered before a failed fetch are thrown away, so a failing query gives the error
        // text alone.
        if (!ok) out = "ERROR: " + engine_message(d_.st);
        // Cleanup reports into an array of its own, which leaves the query's status in d_.st as it
        // was. The statement is dropped before its transaction ends.
        ISC_STATUS_ARRAY st2;
        if (stmt) isc_dsql_free_statement(st2, &stmt, DSQL_drop);
        isc_commit_transaction(st2, &tr);
        return out;
    }

private:
    // Call it directly after the failing engine call, while the status vector still describes that
    // failure. The constant false lets callers return it at once.
    bool fail(std::string& err) {
        err = engine_message(d_.st);
        return false;
    }

    std::string blob_text(ISC_QUAD id, isc_tr_handle& tr) {
        isc_blob_handle bh = 0;
        // A local status vector keeps the loop's end-of-blob code out of d_.st, which query still
        // uses for its fetches.
        ISC_STATUS_ARRAY st;
        if (isc_open_blob2(st, &d_.db, &tr, &bh, &id, 0, nullptr)) return "ERROR: " + engine_message(st);
        std::string s;
        char seg[8192];
        for (;;) {
            unsigned short got = 0;
            ISC_STATUS rc = isc_get_segment(st, &bh, &got, sizeof seg, seg);
            // isc_segment means that the segment is longer than the buffer: the part received is
            // kept and the next call brings the rest. A 10000-byte segment thus arrives as 8192
            // and 1808 bytes. The end of the blob comes as another nonzero code.
            if (rc && rc != isc_segment) break;
            s.append(seg, got);
        }
        isc_close_blob(st, &bh);
        return "'" + s + "'";
    }

    std::string value(XSQLVAR& v, isc_tr_handle& tr) {
        // The indicator has a meaning only when the low bit of sqltype is set, so that bit is
        // tested first; the switch then masks it off.
        if ((v.sqltype & 1) && *v.sqlind < 0) return "NULL";
        const char* p = v.sqldata;
        switch (v.sqltype & ~1) {
            case SQL_VARYING: {
                short n;
                // Values are copied out with memcpy throughout, so the buffer needs no particular
                // alignment.
                std::memcpy(&n, p, 2);
                // The low byte of sqlsubtype is the character set id, and 1 is OCTETS. The higher
                // byte can hold a collation, hence the mask.
                return (v.sqlsubtype & 0xff) == 1 ? hex(p + 2, n) : "'" + std::string(p + 2, n) + "'";
            }
            case SQL_TEXT:
                // CHAR has a fixed length and no length prefix, so its padding is part of the
                // result: a five-byte CHAR holding ab prints as 'ab   '.
                return (v.sqlsubtype & 0xff) == 1 ? hex(p, v.sqllen) : "'" + std::string(p, v.sqllen) + "'";
            case SQL_SHORT: {
                short x;
                std::memcpy(&x, p, 2);
                return format_scaled(x, v.sqlscale);
            }
            case SQL_LONG: {
                ISC_LONG x;
                std::memcpy(&x, p, 4);
                return format_scaled(x, v.sqlscale);
            }
            case SQL_INT64: {
                ISC_INT64 x;
                std::memcpy(&x, p, 8);
                return format_scaled(x, v.sqlscale);
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x;
                std::memcpy(&x, p, 8);
                return format_double(x);
            }
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, p, 4);
                return format_double(x);
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, p, 8);
                return format_date(ts.timestamp_date) + " " + format_time(ts.timestamp_time);
            }
            case SQL_TYPE_DATE: {
                ISC_DATE d;
                std::memcpy(&d, p, 4);
                return format_date(d);
            }
            case SQL_TYPE_TIME: {
                ISC_TIME t;
                std::memcpy(&t, p, 4);
                return format_time(t);
            }
            case SQL_BOOLEAN: return *p ? "TRUE" : "FALSE";
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, p, sizeof id);
                return blob_text(id, tr);
            }
        }
        // A type without a case above becomes visible text, so the comparison shows it as a
        // mismatch.
        return "?type " + std::to_string(v.sqltype);
    }

    Db& d_;
};

// Reads in binary, so no byte is translated. A path that cannot be opened gives an empty string,
// not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Statements of a generated script: comments removed, split at semicolons.
std::vector<std::string> script_statements(const std::string& text) {
    std::string clean;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            std::size_t e = text.find("*/", i + 2);
            // Stops on the comment's closing slash, which the loop's increment then skips. A
            // comment that is never closed swallows the rest of the script.
            i = e == std::string::npos ? text.size() : e + 1;
            continue;
        }
        clean += text[i];
    }
    std::vector<std::string> out;
    std::stringstream ss(clean);
    std::string stmt;
    while (std::getline(ss, stmt, ';')) {
        stmt = trim(stmt);
        // COMMIT is dropped because Runner::exec commits after every statement. Splitting looks at
        // semicolons alone, so a statement must not contain one, not even in a literal.
        if (!stmt.empty() && !starts_with_word(stmt, "COMMIT")) out.push_back(stmt);
    }
    return out;
}

std::string without_call_site(const std::string& s) {
    std::string out;
    std::size_t b = 0;
    while (b <= s.size()) {
        std::size_t e = s.find(" / ", b);
        if (e == std::string::npos) e = s.size();
        std::string part = s.substr(b, e - b);
        if (part.rfind("UDF: ", 0) != 0 && part.rfind("At function ", 0) != 0) out += (out.empty() ? "" : " / ") + part;
        b = e + 3;
    }
    return out;
}

// Every ${TMPDIR} in a case line becomes the run's private directory.
std::string expand(std::string l, const std::string& tmpdir) {
    const std::string key = "${TMPDIR}";
    // The search resumes behind the inserted path, so replaced text is never expanded again and
    // the loop is sure to end.
    for (std::size_t p = l.find(key); p != std::string::npos; p = l.find(key, p + tmpdir.size()))
        l.replace(p, key.size(), tmpdir);
    return l;
}

// Output is read to its end before pclose waits for the command. A nonzero status turns the result
// into ERROR text, so a failed command cannot pass for its plain output.
std::string shell_output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "ERROR: cannot run";
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int rc = pclose(p);
    return rc == 0 ? trim(out) : "ERROR: exit " + std::to_string(rc) + ": " + trim(out);
}

// The SQL name and the number of call arguments of a declaration statement, for
// both DECLARE EXTERNAL FUNCTION and CREATE [OR ALTER] FUNCTION; false for others.
bool declared_call(const std::string& stmt, std::string& name, int& nargs) {
    std::stringstream ss(stmt);
    std::vector<std::string> words;
    // Five words reach as far as the name in the longest form, CREATE OR ALTER FUNCTION name.
    for (std::string w; ss >> w && words.size() < 5;) words.push_back(w);
    auto upper = [](std::string w) {
        for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return w;
    };
    std::size_t at = 0;
    if (words.size() >= 4 && upper(words[0]) == "DECLARE" && upper(words[1]) == "EXTERNAL" &&
        upper(words[2]) == "FUNCTION") {
        name = words[3];
        std::size_t body = stmt.find(name) + name.size();
        // Upper-casing leaves the length unchanged, so a position found in the folded copy is
        // valid in stmt too.
        std::size_t ret = upper(stmt).find("RETURNS", body);
        std::string params = trim(stmt.substr(body, ret - body));
        nargs = params.empty() ? 0 : 1;
        // One more than the number of commas: "CSTRING(80), INTEGER" has one comma and counts as
        // 2.
        for (char c : params) nargs += c == ',';
        std::size_t par = upper(stmt).find("RETURNS PARAMETER", body);
        if (par != std::string::npos) --nargs;  // the result blob is no call argument
        return true;
    }
    if (words.size() >= 3 && upper(words[0]) == "CREATE") {
        // The index of the word FUNCTION: 3 after CREATE OR ALTER, 1 after plain CREATE. Other
        // CREATE statements fail the check below.
        at = upper(words[1]) == "OR" ? 3 : 1;
        if (words.size() <= at + 1 || upper(words[at]) != "FUNCTION") return false;
        std::size_t open = stmt.find('(');
        std::size_t start = stmt.find(words[at]) + words[at].size();
        name = trim(stmt.substr(start, open - start));
        int depth = 0;
        nargs = 0;
        bool any = false;
        for (std::size_t i = open + 1; i < stmt.size(); ++i) {
            char c = stmt[i];
            if (c == '(') ++depth;
            // A ")" at depth 0 closes the parameter list; deeper ones only step back out of a
            // type. In "(a NUMERIC(10,2), b INTEGER)" the comma inside the type is at depth 1, so
            // one comma counts and nargs ends as 2.
            if (c == ')' && depth-- == 0) break;
            if (c == ',' && depth == 0) ++nargs;
            if (!std::isspace(static_cast<unsigned char>(c))) any = true;
        }
        // The last parameter has no comma after it, so it is added here, unless the parentheses
        // held nothing but blanks.
        nargs += any ? 1 : 0;
        return true;
    }
    return false;
}

std::vector<char> dpb_for(const std::string& charset, bool async_writes = false) {
    std::vector<char> dpb{isc_dpb_version1};
    if (async_writes) {
        // Recorded in the database's header, so copies of a template keep it: a test
        // database needs no page synced to disk, and the syncs cost most of a run.
        dpb.push_back(isc_dpb_force_write);
        dpb.push_back(1);
        dpb.push_back(0);
    }
    auto add = [&](char tag, const std::string& v) {
        dpb.push_back(tag);
        dpb.push_back(static_cast<char>(v.size()));
        dpb.insert(dpb.end(), v.begin(), v.end());
    };
    add(isc_dpb_user_name, "SYSDBA");
    add(isc_dpb_lc_ctype, charset);
    return dpb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "usage: sqlcases <firebird-root> <work-dir> <cases-file> <declaration.sql>...\n";
        return 2;
    }
    setenv("FIREBIRD", argv[1], 1);
    // Lock files of this root's own: a test process killed while it held the shared
    // lock table must not hang every other embedded engine on the machine.
    setenv("FIREBIRD_LOCK", (std::string(argv[1]) + "/lock").c_str(), 0);
    const std::string work = argv[2], cases_path = argv[3];
    std::filesystem::create_directories(work);
    const std::string db_path = std::filesystem::absolute(work).string() + "/cases.fdb";
    std::filesystem::remove(db_path);

    std::ifstream cases(cases_path);
    if (!cases) {
        std::cerr << "cannot read " << cases_path << "\n";
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(cases, l);) lines.push_back(l);

    std::string db_charset = "NONE", conn_charset = "UTF8";
    bool call_every = false;
    std::vector<int> engines;
    for (const std::string& raw : lines) {
        std::string l = trim(raw);
        if (l == "@call-every-function") call_every = true;
        if (l.rfind("@engines ", 0) == 0) {
            std::stringstream list(l.substr(9));
            for (std::string item; std::getline(list, item, ',');) {
                const int major = std::atoi(trim(item).c_str());
                if (major <= 0) {
                    std::cerr << cases_path << ": @engines needs major versions, e.g. @engines 4\n";
                    return 2;
                }
                engines.push_back(major);
            }
        }
        if (l.rfind("@database-charset ", 0) == 0) db_charset = trim(l.substr(18));
        if (l.rfind("@connection-charset ", 0) == 0) conn_charset = trim(l.substr(20));
        if (l.rfind("@environment ", 0) == 0) {
            const std::string setting = trim(l.substr(13));
            const std::size_t eq = setting.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::cerr << cases_path << ": @environment needs NAME=VALUE\n";
                return 2;
            }
            setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
        }
    }
    tzset();

    // Scripts, in the order given; parsed once for the declared calls.
    std::string scripts_text;
    std::vector<std::string> statements;
    std::vector<std::pair<std::string, int>> declared;
    for (int i = 4; i < argc; ++i) {
        const std::string text = read_file(argv[i]);
        scripts_text += std::string(argv[i]) + '\n' + text + '\n';
        for (const std::string& stmt : script_statements(text)) {
            statements.push_back(stmt);
            std::string name;
            int nargs = 0;
            if (declared_call(stmt, name, nargs)) declared.emplace_back(name, nargs);
        }
    }

    // Declaring some 540 functions takes the engine seconds; it is done once per
    // set of scripts, character sets and engine root into a template database,
    // which every run with the same key copies. The key hashes the scripts'
    // contents, so a rebuilt script makes a new template.
    const std::filesystem::path templates =
        std::filesystem::absolute(work).parent_path() / "templates";
    std::filesystem::create_directories(templates);
    // The engine too: a database made by one engine is refused by another ("found 12.0, support 13.1").
    const std::string key_text = scripts_text + "\n" + db_charset + "\n" + conn_charset + "\n" + argv[1] + "\n" +
                                 read_file(std::string(argv[1]) + "/engine-version");
    char key[32];
    std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(key_text));
    const std::filesystem::path tmpl_db = templates / (std::string(key) + ".fdb");
    {
        const std::string lock_path = (templates / (std::string(key) + ".lock")).string();
        const int lock_fd = open(lock_path.c_str(), O_CREAT | O_RDWR, 0644);
        if (lock_fd < 0 || flock(lock_fd, LOCK_EX) != 0) {
            std::cerr << "cannot lock " << lock_path << "\n";
            return 1;
        }
        if (!std::filesystem::exists(tmpl_db)) {
            const std::string building = (templates / (std::string(key) + ".building.fdb")).string();
            std::filesystem::remove(building);
            Db t;
            std::string create =
                "CREATE DATABASE '" + building + "' USER 'SYSDBA' DEFAULT CHARACTER SET " + db_charset;
            isc_tr_handle none = 0;
            if (isc_dsql_execute_immediate(t.st, &t.db, &none, 0, create.c_str(), 3, nullptr)) {
                std::cerr << "cannot create " << building << ": " << engine_message(t.st) << "\n";
                return 1;
            }
            isc_detach_database(t.st, &t.db);
            std::vector<char> tdpb = dpb_for(conn_charset, true);
            if (isc_attach_database(t.st, 0, building.c_str(), &t.db, static_cast<short>(tdpb.size()), tdpb.data())) {
                std::cerr << "cannot attach " << building << ": " << engine_message(t.st) << "\n";
                return 1;
            }
            Runner declare(t);
            for (const std::string& stmt : statements) {
                std::string err;
                if (!declare.exec(stmt, err)) {
                    std::cerr << "declaration failed: " << err << "\n" << stmt << "\n";
                    isc_detach_database(t.st, &t.db);
                    std::filesystem::remove(building);
                    return 1;
                }
            }
            isc_detach_database(t.st, &t.db);
            std::filesystem::rename(building, tmpl_db);
        }
        close(lock_fd);  // releases the lock
    }
    std::error_code copy_err;
    std::filesystem::copy_file(tmpl_db, db_path, std::filesystem::copy_options::overwrite_existing, copy_err);
    if (copy_err) {
        std::cerr << "cannot copy " << tmpl_db << ": " << copy_err.message() << "\n";
        return 1;
    }

    Db d;
    std::vector<char> dpb = dpb_for(conn_charset);
    if (isc_attach_database(d.st, 0, db_path.c_str(), &d.db, static_cast<short>(dpb.size()), dpb.data())) {
        std::cerr << "cannot attach " << db_path << ": " << engine_message(d.st) << "\n";
        return 1;
    }
    Runner run(d);

    // The engine's major version, for files and cases that hold on some engines only.
    int engine_major = 0;
    {
        const std::string v = run.query("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE");
        if (v.size() > 2 && v[0] == '\'') engine_major = std::atoi(v.c_str() + 1);
        if (engine_major <= 0) {
            std::cerr << "cannot read the engine's version: " << v << "\n";
            return 1;
        }
        // A program linked against the system's client library runs the system's
        // engine whatever FIREBIRD says: the root names the engine this run is for.
        const std::string want = trim(read_file(std::string(argv[1]) + "/engine-version"));
        const std::string got = v.size() > 2 ? v.substr(1, v.size() - 2) : v;
        if (want.empty() || (got != want && got.rfind(want + ".", 0) != 0)) {
            std::cerr << "the engine is Firebird " << got << ", not the root's " << (want.empty() ? "(none)" : want)
                      << ": run with LD_LIBRARY_PATH=" << argv[1] << "/lib\n";
            return 1;
        }
    }
    if (!engines.empty() && std::find(engines.begin(), engines.end(), engine_major) == engines.end()) {
        std::cerr << cases_path << ": meant for other engines (@engines), not for Firebird " << engine_major << "\n";
        isc_detach_database(d.st, &d.db);
        std::filesystem::remove(db_path);
        return 2;
    }

    std::string tmpl = (std::filesystem::temp_directory_path() / "sqlcases.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        std::cerr << "cannot make a temporary directory\n";
        return 1;
    }
    const std::string tmpdir = tmpl;

    const bool udr = std::getenv("TAVRO_SQLCASES_UDR") != nullptr;
    std::string udr_expect, engine_expect, engine_udr_expect;
    int passed = 0, failed = 0;
    if (call_every) {
        for (const auto& [name, nargs] : declared) {
            std::string call = name + "(";
            for (int a = 0; a < nargs; ++a) call += a ? ", NULL" : "NULL";
            call += ")";
            std::string got = run.query("SELECT " + call + " FROM RDB$DATABASE");
            if (got.rfind("ERROR: ", 0) == 0) {
                ++failed;
                std::cout << cases_path << ": " << call << "\n  " << got << "\n";
            } else {
                ++passed;
            }
        }
        if (declared.empty()) {
            ++failed;
            std::cout << cases_path << ": the scripts declare no function\n";
        }
    }
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string l = expand(trim(lines[n]), tmpdir);
        if (l.rfind("@udr-expect ", 0) == 0) udr_expect = trim(l.substr(12));
        for (const char* tag : {"@engine-expect ", "@engine-udr-expect "}) {
            const std::size_t n_tag = std::strlen(tag);
            if (l.rfind(tag, 0) != 0) continue;
            const std::string rest = trim(l.substr(n_tag));
            const std::size_t sp = rest.find(' ');
            const int major = std::atoi(rest.substr(0, sp).c_str());
            if (major <= 0 || sp == std::string::npos) {
                std::cout << cases_path << ":" << n + 1 << ": " << tag << "needs MAJOR TEXT\n";
                ++failed;
                continue;
            }
            if (major != engine_major) continue;
            if (tag[8] == 'u') {
                if (udr) engine_udr_expect = trim(rest.substr(sp + 1));
            } else {
                engine_expect = trim(rest.substr(sp + 1));
            }
        }
        if (l.empty() || l[0] == '#' || l[0] == '@') continue;
        std::string where = cases_path + ":" + std::to_string(n + 1);
        if (l[0] == '!') {
            std::string err;
            if (!run.exec(trim(l.substr(1)), err)) {
                std::cout << where << ": statement failed: " << err << "\n";
                ++failed;
            }
            continue;
        }
        std::size_t arrow = l.find(" => ");
        if (arrow == std::string::npos) {
            std::cout << where << ": no ' => ' in case\n";
            ++failed;
            continue;
        }
        std::string expr = trim(l.substr(0, arrow)), expected = trim(l.substr(arrow + 4));
        if (udr && !udr_expect.empty()) expected = udr_expect;
        if (!engine_expect.empty()) expected = engine_expect;
        if (!engine_udr_expect.empty()) expected = engine_udr_expect;
        udr_expect.clear();
        engine_expect.clear();
        engine_udr_expect.clear();
        // SQL NULL as isql shows it, as tavro-declare --examples prints it.
        if (expected == "<null>") expected = "NULL";
        if (!expr.empty() && expr[0] == '$') {
            std::string got = shell_output(trim(expr.substr(1)));
            if (got == expected) {
                ++passed;
            } else {
                ++failed;
                std::cout << where << ": " << expr << "\n  expected: " << expected << "\n  got:      " << got << "\n";
            }
            continue;
        }
        std::string sql = starts_with_word(expr, "SELECT") || starts_with_word(expr, "WITH")
                              ? expr
                              : "SELECT " + expr + " FROM RDB$DATABASE";
        std::vector<Param> params;
        std::string perr;
        if (!take_params(sql, params, perr)) {
            std::cout << where << ": " << perr << "\n";
            ++failed;
            continue;
        }
        std::string got = run.query(sql, params);
        // Firebird 2.5 names no call site at all.
        const bool any_site = udr || engine_major < 3;
        if (got == expected || (any_site && without_call_site(got) == without_call_site(expected))) {
            ++passed;
        } else {
            ++failed;
            std::cout << where << ": " << expr << "\n  expected: " << expected << "\n  got:      " << got << "\n";
        }
    }
    isc_detach_database(d.st, &d.db);
    std::filesystem::remove(db_path);
    std::filesystem::remove_all(tmpdir);
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed ? 1 : 0;
}
