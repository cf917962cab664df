// kestrova --csv: the table of results a script reads, in place of the
// transcript. Every table here is worked out by hand from its answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/results_table.h"
#include "tests/cli/answers_from_a_file.h"
#include "tests/cli/redirected_run.h"

namespace kestrova::testing {
namespace {

const std::string kHeader =
    "Analysis,Miles per week,Fuel price per gallon,Fuel mileage,Additional fuel tax per mile,"
    "Maintenance per mile,Tires per mile,Workers comp. per mile,Meals per week,Co-driver pay per week,"
    "Helper per week,Lodging per week,Misc. expense per week,Tractor payment per month,"
    "Tractor insurance per month,Base plates and permits per year,Hi-way use tax per year,"
    "Misc. other per month,Stop charges per week,Loaded miles per week,Empty miles per week,"
    "Fuel surcharge per year,Handling per 100 pounds,Accessorials per week,Loaded pay per mile,"
    "Empty pay per mile,Pounds of freight per week,Total Fixed Expense,Total Variable Expenses,"
    "Total Revenue,Net Pre-Tax Earnings\r\n";

std::string GoldenAnswers() {
  return ReadWholeFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/golden/two_analyses.answers");
}

// The golden answers' two analyses. The first is the worked example: fixed
// 12000 + 6000 + 1200 + 1200 + 600; variable 1.25 / 5 x 104000 + 5200;
// revenue 2600 + 117000 + 13000 + 10400 + 1300 + 999; net 145299 - 52200.
// The second took .01 after "12abc" was refused, and 2000 and 700 after
// 2000 and 600 failed the mileage check: fixed 21600 + 10800 + 1440 + 1500
// + 800; variable 44280 + 1404 + 14040 + 7020 + 4212 + 7800 + 10400 + 2080;
// revenue 5200 + 192400 + 36400 + 32500 + 7800 + 2600; net 276900 - 127376.
const std::string kGoldenRow1 = "1,2000,1.25,5,0,0,0,0,100,0,0,0,0,1000,500,1200,600,100,50,1500,500,999,2,25,1.5,.5,"
                                "10000,21000,31200,145299,93099\r\n";
const std::string kGoldenRow2 = "2,2700,2.05,6.5,.01,.1,.05,.03,150,0,0,200,40,1800,900,1500,800,120,100,2000,700,2600,"
                                "1.25,150,1.85,1,50000,36140,91236,276900,149524\r\n";

// Numbers in exponent form and negative results: 5E7 miles a week at 2 a
// gallon and 4 miles a gallon cost 0.5 x 2.6E9 = 1.3E9 in fuel; a stop
// charge of -100 a week is -5200 of revenue, and the net -1300005200 is the
// figure 1300005248 (the nearest multiple of 128), seven digits of it shown.
const std::string kExponentAnswers =
    "c\n5E7\n2\n4\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n-100\n5E7\n0\n0\n1.5E-7\n0\n0\n0\n0\n\nn\n";
const std::string kExponentRow =
    "1,5E+07,2,4,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-100,5E+07,0,0,1.5E-07,0,0,0,0,0,1.3E+09,-5200,-1.300005E+09\r\n";

// The golden answers up to the second analysis's first loaded miles: that
// analysis is cut short.
std::string CutShort() {
  const std::string answers = GoldenAnswers();
  return answers.substr(0, answers.find("2000\n600\n"));
}

// The table for each file, and the same status and standard error as the
// run that writes the transcript.
TEST(ResultsTable, OneRowPerFinishedAnalysis) {
  struct Case {
    const char* name;
    std::string answers;
    std::string table;
    int status;
  };
  const Case cases[] = {
      {"the golden answers", GoldenAnswers(), kHeader + kGoldenRow1 + kGoldenRow2, 0},
      {"the last analysis cut short: no row for it", CutShort(), kHeader + kGoldenRow1, 62},
      {"exponents and negative figures", kExponentAnswers, kHeader + kExponentRow, 0},
      {"a refused answer and a refused colour",
       "x\n" + kExponentAnswers.substr(0, 6) + "abc\n" + kExponentAnswers.substr(6), kHeader + kExponentRow, 0},
      {"an empty input: the header alone", "", kHeader, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RedirectedRun table = RunRedirected({"--csv"}, c.answers);
    const RedirectedRun transcript = RunRedirected({}, c.answers);
    EXPECT_EQ(table.out, c.table);
    EXPECT_EQ(table.status, c.status);
    EXPECT_EQ(transcript.status, c.status);
    EXPECT_EQ(table.err, transcript.err);
  }
}

// A field is quoted where RFC 4180 asks for it, and only there.
TEST(ResultsTable, FieldsAreQuotedOnlyWhereTheyMustBe) {
  struct Case {
    const char* field;
    const char* written;
  };
  const Case cases[] = {
      {"Workers comp. per mile", "Workers comp. per mile"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"-1.300005E+09", "-1.300005E+09"},
  };
  for (const Case& c : cases) {
    std::string record = "x,";
    console::AppendCsvField(record, c.field);
    EXPECT_EQ(record, std::string("x,") + c.written) << c.field;
  }
}

// With standard output a terminal the table is written there as text: no
// screen, no control sequence, the terminal's modes untouched.
TEST(ResultsTable, OnATerminalTheTableIsPlainText) {
  const ScratchDir scratch;
  VtermTerminal term(AnswersFromAFile(scratch, kExponentAnswers, {"--csv"}));
  const auto status = term.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->IsExit(0)) << *status;
  // The tty turns each LF into CR LF on its way out (onlcr): a CR CR LF
  // shows as the CR LF that was written.
  std::string received = term.Received();
  for (std::size_t at; (at = received.find("\r\r\n")) != std::string::npos;) received.erase(at, 1);
  EXPECT_EQ(received, kHeader + kExponentRow);
  EXPECT_TRUE(SameModes(term.TtyModes(), term.InitialModes()));
  EXPECT_EQ(term.TrimmedRow(1), kHeader.substr(0, 80));
}

}  // namespace
}  // namespace kestrova::testing
