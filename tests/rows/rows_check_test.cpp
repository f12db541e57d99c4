// The row table's checks of parameter names and examples, on rows made to break
// each rule once (faults.def).
#include <gtest/gtest.h>

#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "rows.h"

namespace {

using namespace tavro::rows;

// What a check told on standard error, and its count.
struct Told {
    int count;
    std::string text;
};

// Points std::cerr at a local buffer while the check runs, so the test can read its messages
// beside the count it returns.
template <class F>
Told told(F check) {
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    int count = check();
    // The old buffer has to be back before err goes out of scope, or later writes to std::cerr
    // would reach a destroyed object.
    std::cerr.rdbuf(old);
    return {count, err.str()};
}

// Looks a row up by its name, the first match winning. An unknown name fails the test without
// stopping it and yields the first row, so the table must not be empty here.
const Entry& row(const std::string& name) {
    for (const Entry& e : entries)
        if (e.name == name) return e;
    ADD_FAILURE() << "no row " << name;
    return entries.front();
}

class RowsCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The table is filled once and shared by the tests; a table that already has rows is left
        // as it is.
        if (entries.empty()) load();
    }
};

TEST_F(RowsCheck, SoundRowsCarryTheirNamesAndExamples) {
    EXPECT_EQ(row("sound").arg_names, (std::vector<std::string>{"ts", "n"}));
    ASSERT_EQ(row("sound").examples.size(), 2u);
    EXPECT_EQ(example_expr(row("sound").examples[0]), "sound(TIMESTAMP '2009-01-31 10:00:00', 1)");
    // The example is split at its arrow: the call stands on the left, the expected text on the
    // right.
    EXPECT_EQ(example_result(row("sound").examples[0]), "2009-02-28 10:00:00.0000");
    // The output blob of a blob result is no argument of the caller's.
    EXPECT_EQ(shown_args(row("sound_blob")), 1u);
    EXPECT_EQ(row("sound_blob").arg_names, (std::vector<std::string>{"path"}));
    EXPECT_TRUE(row("no_args").arg_names.empty());
}

TEST_F(RowsCheck, EachFaultIsToldOnce) {
    const Told t = told(check);
    const char* faults[] = {
        "keyword_name: parameter name 'date' is a Firebird keyword",
        "too_few: 1 parameter names (TAVRO_PARAMS) for 2 arguments",
        "blob_counted: 2 parameter names (TAVRO_PARAMS) for 1 arguments",
        "not_plain: parameter name 'Ts' is not a lowercase unquoted identifier",
        "not_plain: parameter name '2n' is not a lowercase unquoted identifier",
        "not_plain: parameter name 'the_name_that_is_far_too_long_xyz' is not a lowercase unquoted identifier",
        "twice_named: parameter name 'n' twice",
        "upper: example 'upper('a') => 'A'' does not call tavro_upper",
        "no_arrow: example 'no_arrow(1) = 1' is not EXPR => RESULT",
        "no_arrow: example 'no_arrow(1) => ' is not EXPR => RESULT",
        "arrows: example 'arrows(n => 1) => 1' holds ' => ' twice",
        "arrows: example 'arrows(1) = 1 => TRUE' gives a boolean: write IIF(..., 1, 0)",
        "TAVRO_PARAMS(params_twice, ...) given twice",
        "TAVRO_PARAMS(nosuch, ...) names no SQL function before it in faults",
        "TAVRO_EXAMPLE(nosuch, ...) names no SQL function before it in faults",
        "TAVRO_EXAMPLE(helper, ...) names no SQL function before it in faults",
        "TAVRO_EXAMPLE(early, ...) names no SQL function before it in faults",
    };
    for (const char* f : faults) EXPECT_NE(t.text.find(f), std::string::npos) << f << "\nin:\n" << t.text;
    // Finding each text only shows that it was told at least once. The equal count, 17 messages
    // for 17 faults, rules out repeats and further complaints.
    EXPECT_EQ(t.count, static_cast<int>(std::size(faults))) << t.text;
    // Matches any message containing the word, so it covers sound_blob as well as sound.
    EXPECT_EQ(t.text.find("sound"), std::string::npos) << t.text;
}

TEST_F(RowsCheck, CompletenessWantsExamplesAndNamesOfEveryFunction) {
    const Told t = told(check_complete);
    // Both complaints concern the row unnamed, so a count of 2 also says that no other function
    // lacks an example or names.
    EXPECT_EQ(t.count, 2) << t.text;
    EXPECT_NE(t.text.find("unnamed: no example (TAVRO_EXAMPLE)"), std::string::npos) << t.text;
    EXPECT_NE(t.text.find("unnamed: no parameter names (TAVRO_PARAMS)"), std::string::npos) << t.text;
}

}  // namespace
