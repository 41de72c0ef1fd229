// The test script's closing count: passed, failed and skipped tests from ctest's logs and Google Test's JSON
// reports,
// a stage that died counted as a failure, and the last line with the exit status. The script is sourced,
// which only defines its functions, and they are run on logs written here.
#include "tests/reverb/PomocnikWav.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>

namespace {

struct WynikBasha {
    std::string ostatniaLinia;
    int kod = -1;
};

// Runs `polecenie` in bash after sourcing the script; returns its last line of output and its status.
WynikBasha wBashu(const std::string& polecenie) {
    const std::string skrypt = std::string(TEMBRIO_ZRODLA) + "/skrypty/testuj.sh";
    const std::string calosc = "bash -c 'source \"" + skrypt + "\"; " + polecenie + "' 2>&1";
    WynikBasha w;
    FILE* p = ::popen(calosc.c_str(), "r");
    if (p == nullptr) return w;
    std::string wyjscie;
    char bufor[512];
    while (std::fgets(bufor, sizeof bufor, p) != nullptr)
        wyjscie += bufor;
    const int stan = ::pclose(p);
    w.kod = WIFEXITED(stan) ? WEXITSTATUS(stan) : -1;
    if (!wyjscie.empty() && wyjscie.back() == '\n') wyjscie.pop_back();
    w.ostatniaLinia = wyjscie.substr(wyjscie.rfind('\n') == std::string::npos ? 0 : wyjscie.rfind('\n') + 1);
    return w;
}

const char* const ctestZPominietymi = R"(1/7 Test #1: dobry ............................   Passed    0.03 sec
2/7 Test #2: zly ..............................***Failed    0.02 sec
3/7 Test #3: pominiety ........................***Skipped   0.03 sec
4/7 Test #4: brak .............................***Not Run   0.00 sec
5/7 Test #5: wylaczony ........................***Not Run (Disabled)   0.00 sec
6/7 Test #6: inny .............................   Passed    0.03 sec
7/7 Test #7: czas .............................***Timeout   1.02 sec

50% tests passed, 3 tests failed out of 6

Total Test time (real) =   1.14 sec

The following tests did not run:
	  3 - pominiety (Skipped)
	  5 - wylaczony (Disabled)

The following tests FAILED:
	  2 - zly (Failed)
	  4 - brak (Not Run)
	  7 - czas (Timeout)
Errors while running CTest
)";

} // namespace

TEST(TestujLiczenie, EtapyLiczaZaliczoneNieudaneIPominiete) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    const struct {
        const char* nazwa;
        const char* funkcja; // policz_ctest or policz_skrypt
        std::string log;
        int kod;               // the run's exit status
        const char* zliczenie; // passed failed skipped
    } przypadki[] = {
        {"ctest, wszystko zaliczone", "policz_ctest", "100% tests passed, 0 tests failed out of 120\n", 0,
         "120 0 0"},
        // ctest counts the skipped test as passed and leaves the disabled one out of its total.
        {"ctest, nieudane i pominięte", "policz_ctest", ctestZPominietymi, 8, "2 3 2"},
        {"ctest, pominięty test hosta", "policz_ctest",
         "100% tests passed, 0 tests failed out of 5\n\nThe following tests did not run:\n"
         "\t  4 - Vst3Wine.WindowsModuleUnderWine (Skipped)\n",
         0, "4 0 1"},
        {"ctest bez testów", "policz_ctest", "No tests were found!!!\n", 8, "0 1 0"},
        {"ctest z błędem bez nieudanych", "policz_ctest", "100% tests passed, 0 tests failed out of 5\n", 8,
         "5 1 0"},
        // A check script: its closing line, or one test by its status; 77 is a skip.
        {"skrypt z podsumowaniem", "policz_skrypt", "ok      a\nFAILED  b\nrendery: 49 passed, 2 failed\n", 1,
         "49 2 0"},
        {"skrypt, zaliczone, ale kod błędu", "policz_skrypt", "rendery: 12 passed, 0 failed\n", 1, "12 1 0"},
        {"skrypt bez podsumowania, zaliczony", "policz_skrypt", "linux download check passed\n", 0, "1 0 0"},
        {"skrypt bez podsumowania, nieudany", "policz_skrypt", "FAILED: cmp\n", 1, "0 1 0"},
        {"skrypt pominięty", "policz_skrypt", "SKIP: qemu-aarch64 is not installed\n", 77, "0 0 1"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const std::string log = katalog.zapisz("etap.log", std::vector<uint8_t>(p.log.begin(), p.log.end()));
        const std::string wywolanie =
            std::string(p.funkcja) + " etap \"" + log + "\" " + std::to_string(p.kod);
        const WynikBasha w = wBashu(wywolanie + "; echo \"$passed $failed $skipped\"");
        EXPECT_EQ(w.ostatniaLinia, p.zliczenie);
    }
}

// A Google Test run is counted from its JSON report, whatever its console said: the brief console format
// (--gtest_brief, as the sanitizer and emulated runs use) leaves the skipped tests and the number of failed
// tests out of its summary. No report: the run died, one failure.
const char* const gtestKrotko = R"(Running main() from ./googletest/src/gtest_main.cc
t.cpp:3: Failure
Expected equality of these values:
  1
  2
[  FAILED  ] A.FailsTwice (0 ms)
t.cpp:5: Failure
Failed
x
[  FAILED  ] B.Fails (0 ms)
[==========] 5 tests from 2 test suites ran. (0 ms total)
[  PASSED  ] 2 tests.
[  SKIPPED ] 1 test.
  YOU HAVE 1 DISABLED TEST

)";

// The report Google Test 1.12 wrote for that run (two passed, two failed, one skipped, one disabled).
const char* const gtestRaport = R"({
  "tests": 6,
  "failures": 2,
  "disabled": 1,
  "errors": 0,
  "name": "AllTests",
  "testsuites": [
    {
      "name": "A",
      "tests": 3,
      "failures": 1,
      "disabled": 0,
      "errors": 0,
      "testsuite": [
        {
          "name": "Passes",
          "status": "RUN",
          "result": "COMPLETED",
          "classname": "A"
        },
        {
          "name": "FailsTwice",
          "status": "RUN",
          "result": "COMPLETED",
          "classname": "A",
          "failures": [
            {
              "failure": "t.cpp:3\nExpected equality of these values:\n  1\n  2",
              "type": ""
            },
            {
              "failure": "t.cpp:3\nExpected equality of these values:\n  3\n  4",
              "type": ""
            }
          ]
        },
        {
          "name": "Skipped",
          "status": "RUN",
          "result": "SKIPPED",
          "classname": "A"
        }
      ]
    },
    {
      "name": "B",
      "tests": 3,
      "failures": 1,
      "disabled": 1,
      "errors": 0,
      "testsuite": [
        {
          "name": "Fails",
          "status": "RUN",
          "result": "COMPLETED",
          "classname": "B",
          "failures": [
            {
              "failure": "t.cpp:5\nFailed\nx",
              "type": ""
            }
          ]
        },
        {
          "name": "DISABLED_Off",
          "status": "NOTRUN",
          "result": "SUPPRESSED",
          "classname": "B"
        },
        {
          "name": "Passes2",
          "status": "RUN",
          "result": "COMPLETED",
          "classname": "B"
        }
      ]
    }
  ]
}
)";

TEST(TestujLiczenie, GoogleTestLiczonyZRaportuJson) {
    testy::KatalogTymczasowy katalog;
    ASSERT_TRUE(katalog.gotowy());
    const std::string wszystkieZaliczone = R"({
  "tests": 2,
  "testsuites": [
    {
      "testsuite": [
        {
          "name": "a",
          "status": "RUN",
          "result": "COMPLETED"
        },
        {
          "name": "b",
          "status": "RUN",
          "result": "COMPLETED"
        }
      ]
    }
  ]
}
)";
    const struct {
        const char* nazwa;
        const char* raport; // null: no report written
        int kod;
        const char* zliczenie; // passed failed skipped
    } przypadki[] = {
        {"zwięzły wydruk: pominięte i kilka nieudanych w jednym fragmencie", gtestRaport, 1, "2 2 2"},
        {"wszystko zaliczone", wszystkieZaliczone.c_str(), 0, "2 0 0"},
        {"wyciek przy wyjściu po zaliczonych testach", wszystkieZaliczone.c_str(), 23, "2 1 0"},
        {"przerwany przed raportem", nullptr, 1, "0 1 0"},
        {"pusty raport", "", 1, "0 1 0"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const std::string log =
            katalog.zapisz("etap.log", std::vector<uint8_t>(gtestKrotko, gtestKrotko + std::strlen(gtestKrotko)));
        const std::string raport = katalog.sciezka("raport.json");
        std::remove(raport.c_str());
        if (p.raport != nullptr)
            katalog.zapisz("raport.json", std::vector<uint8_t>(p.raport, p.raport + std::strlen(p.raport)));
        const WynikBasha w = wBashu("policz_gtest etap \"" + raport + "\" " + std::to_string(p.kod) +
                              "; echo \"$passed $failed $skipped\"");
        EXPECT_EQ(w.ostatniaLinia, p.zliczenie);
    }
}

TEST(TestujLiczenie, OstatniaLiniaIKodWyjscia) {
    const struct {
        const char* liczby; // passed failed skipped
        const char* linia;
        int kod;
    } przypadki[] = {
        {"5 0 0", "razem: 5 passed, 0 failed", 0},
        {"5 0 3", "razem: 5 passed, 0 failed, 3 skipped", 0},
        {"5 2 3", "razem: 5 passed, 2 failed, 3 skipped", 1},
        {"0 1 0", "razem: 0 passed, 1 failed", 1},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.liczby);
        const WynikBasha w = wBashu(std::string("read passed failed skipped <<< \"") + p.liczby + "\"; podsumuj");
        EXPECT_EQ(w.ostatniaLinia, p.linia);
        EXPECT_EQ(w.kod, p.kod);
    }
}

// The stages named on the command line, in their usual order whatever the order given; none names all; an
// unknown one stops the script (status 2) with the list of stages.
TEST(TestujLiczenie, WyborEtapow) {
    const struct {
        const char* argumenty;
        const char* etapy; // the stages run, or the error's last line
        int kod;
    } przypadki[] = {
        {"", "release asan tsan fuzz aarch64", 0},
        {"release", "release", 0},
        {"fuzz release", "release fuzz", 0},
        {"aarch64 release", "release aarch64", 0},
        {"tsan tsan", "tsan", 0},
        {"relase", "testuj.sh: nieznany etap \"relase\" (do wyboru: release asan tsan fuzz aarch64)", 2},
        {"release x", "testuj.sh: nieznany etap \"x\" (do wyboru: release asan tsan fuzz aarch64)", 2},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.argumenty);
        const WynikBasha w =
            wBashu(std::string("wybierz_etapy ") + p.argumenty + " || exit $?; echo \"${etapy[*]}\"");
        EXPECT_EQ(w.ostatniaLinia, p.etapy);
        EXPECT_EQ(w.kod, p.kod);
    }
}
