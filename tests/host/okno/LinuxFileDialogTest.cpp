// The Linux file dialog with stand-in dialog programs on PATH: scripts named zenity or kdialog that record
// their arguments and answer as told.
#include "platform/x11/LinuxFileDialog.hpp"
#include "TestRunLoop.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using DISTRHO::LinuxFileDialog;

namespace {

constexpr const char* kTitle = "Tembrio: poglos_wav \"x\"; $(touch oops) `id` 'y'";
constexpr const char* kFolder = "/tmp/mój katalog\nz nową linią";

int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// An environment variable as it was when made, put back by restore() and when destroyed (set to the same
// value, or unset).
class SavedVariable {
  public:
    explicit SavedVariable(const char* name) : name_(name) {
        const char* value = std::getenv(name);
        set_ = value != nullptr;
        if (set_) value_ = value;
    }
    ~SavedVariable() { restore(); }
    void restore() const {
        if (set_)
            setenv(name_, value_.c_str(), 1);
        else
            unsetenv(name_);
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

  private:
    const char* name_;
    bool set_ = false;
    std::string value_;
};

class LinuxFileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/tembrio-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir_ = folder;
        setenv("PATH", dir_.c_str(), 1);
        loop_.startTimer(16, [this] { dialog_.poll(); });
    }
    void TearDown() override {
        path_.restore();
        home_.restore();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // A stand-in dialog program: records its arguments (NUL-separated) and its process id, then runs `body`.
    void install(const char* name, const std::string& body) {
        const std::string file = dir_ + "/" + name;
        std::ofstream script(file);
        script << "#!/bin/sh\nd='" << dir_ << "'\n"
               << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/argv\"\n"
               << "echo $$ > \"$d/pid\"\n"
               << body << "\n";
        script.close();
        chmod(file.c_str(), 0755);
    }
    // The dialog answers `text` and exits with `status`.
    void installAnswer(const char* name, const std::string& text, int status) {
        std::ofstream(dir_ + "/answer") << text;
        install(name, "/bin/cat \"$d/answer\"\nexit " + std::to_string(status));
    }
    std::vector<std::string> recordedArguments() const {
        std::ifstream in(dir_ + "/argv");
        std::vector<std::string> args;
        std::string arg;
        while (std::getline(in, arg, '\0'))
            args.push_back(arg);
        return args;
    }

    // Runs one request to its end; the path handed to `done`, or "(null)" for a cancel.
    std::string request(const char* title = kTitle, const char* folder = kFolder) {
        bool finished = false;
        std::string result;
        EXPECT_TRUE(dialog_.open(title, folder, [&](const char* path) {
            finished = true;
            result = path != nullptr ? path : "(null)";
        }));
        EXPECT_TRUE(loop_.runUntil([&] { return finished; }, 20000));
        EXPECT_FALSE(dialog_.isOpen());
        return result;
    }

    // What a test changes of the process's environment goes back after it (declared first: put back last).
    SavedVariable path_{"PATH"}, home_{"HOME"};
    std::string dir_;
    TestRunLoop loop_;
    LinuxFileDialog dialog_{loop_};
};

TEST_F(LinuxFileDialogTest, ZenityGetsEachArgumentIntactAndTheExactPathComesBack) {
    const std::string chosen = "/tmp/mój katalog/głos \"x\" $(id) `id` 'y'.wav";
    installAnswer("zenity", chosen + "\n", 0);
    EXPECT_EQ(request(), chosen);
    const std::vector<std::string> expected{
        "--file-selection", std::string("--title=") + kTitle, std::string("--filename=") + kFolder + "/",
        "--file-filter=Pliki WAV | *.wav *.WAV", "--file-filter=Wszystkie pliki | *"};
    EXPECT_EQ(recordedArguments(), expected);
    struct stat st;
    EXPECT_NE(stat("oops", &st), 0); // nothing in the title ran
}

TEST_F(LinuxFileDialogTest, StartFolderForms) {
    struct Case {
        const char* folder;
        std::vector<std::string> zenityFilename; // the --filename argument, if any
    };
    const Case cases[] = {
        {"", {}},
        {"/home/ala/głosy/", {"--filename=/home/ala/głosy/"}},
        {"/", {"--filename=/"}},
    };
    installAnswer("zenity", "/a.wav\n", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(request("T", c.folder), "/a.wav");
        std::vector<std::string> expected{"--file-selection", "--title=T"};
        expected.insert(expected.end(), c.zenityFilename.begin(), c.zenityFilename.end());
        expected.push_back("--file-filter=Pliki WAV | *.wav *.WAV");
        expected.push_back("--file-filter=Wszystkie pliki | *");
        EXPECT_EQ(recordedArguments(), expected);
    }
}

TEST_F(LinuxFileDialogTest, KdialogWhereZenityIsMissing) {
    installAnswer("kdialog", "/tmp/ścieżka z odstępem.WAV\n", 0);
    EXPECT_EQ(request(), "/tmp/ścieżka z odstępem.WAV");
    EXPECT_EQ(recordedArguments(), (std::vector<std::string>{"--getopenfilename", kFolder,
                                                             "*.wav *.WAV|Pliki WAV", "--title", kTitle}));

    // A folder that would read as an option is written as a relative path; none at all starts at home.
    EXPECT_EQ(request("T", "-rf"), "/tmp/ścieżka z odstępem.WAV");
    EXPECT_EQ(recordedArguments()[1], "./-rf");
    setenv("HOME", "/home/ala", 1);
    EXPECT_EQ(request("T", ""), "/tmp/ścieżka z odstępem.WAV");
    EXPECT_EQ(recordedArguments()[1], "/home/ala");
}

TEST_F(LinuxFileDialogTest, AnswersAndExitStatuses) {
    struct Case {
        const char* answer;
        int status;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/a\nb.wav\n", 0, "/tmp/a\nb.wav"}, // only the trailing newline goes
        {"/tmp/bez końca linii.wav", 0, "/tmp/bez końca linii.wav"},
        {"", 1, "(null)"}, // cancel
        {"", 0, "(null)"}, // nothing chosen
        {"/tmp/x.wav\n", 1, "(null)"},
        {"", 255, "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        installAnswer("zenity", c.answer, c.status);
        EXPECT_EQ(request(), c.expected);
    }
}

// A host holds descriptors of its own, some opened without close-on-exec (its project's lock file, a pipe):
// the dialog program sees none of them, only its standard input (/dev/null), output (the answer's pipe)
// and error. The stand-in lists the descriptors of its shell, which holds its script open besides.
TEST_F(LinuxFileDialogTest, TheProgramGetsOnlyItsStandardDescriptors) {
    const std::string lockFile = dir_ + "/projekt.lock";
    const int lock = ::open(lockFile.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(lock, 0);
    int hostPipe[2];
    ASSERT_EQ(pipe(hostPipe), 0);
    install("zenity",
            "/usr/bin/find /proc/$$/fd -mindepth 1 -fprintf \"$d/fds\" '%f %l\\n'\necho /tmp/a.wav");
    EXPECT_EQ(request(), "/tmp/a.wav");

    std::ifstream listing(dir_ + "/fds");
    std::map<int, std::string> seen;
    int fd;
    std::string target;
    while (listing >> fd && std::getline(listing >> std::ws, target))
        seen[fd] = target;
    ASSERT_EQ(seen.count(0), 1u);
    EXPECT_EQ(seen[0], "/dev/null");
    ASSERT_EQ(seen.count(1), 1u);
    EXPECT_EQ(seen[1].rfind("pipe:", 0), 0u) << seen[1];
    EXPECT_EQ(seen.count(2), 1u);
    for (const auto& [number, what] : seen)
        if (number > 2) {
            EXPECT_EQ(what, dir_ + "/zenity") << "descriptor " << number;
        }
    close(lock);
    close(hostPipe[0]);
    close(hostPipe[1]);
}

// A host that ignores SIGCHLD has its children reaped by the system: no exit status is left to collect
// (waitpid fails with ECHILD). The answer is then what arrived on the pipe: a path with its closing new
// line is chosen, nothing or a cut-off path is a cancel.
TEST_F(LinuxFileDialogTest, AHostThatIgnoresSigchldStillGetsTheChosenPath) {
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
    struct Restore {
        const struct sigaction& saved;
        ~Restore() { sigaction(SIGCHLD, &saved, nullptr); }
    } restore{saved}; // also when a check below ends the test
    struct Case {
        const char* answer;
        int status;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/wybór głosu.wav\n", 0, "/tmp/wybór głosu.wav"},
        {"", 1, "(null)"},
        {"/tmp/ucię", 0, "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        installAnswer("zenity", c.answer, c.status);
        EXPECT_EQ(request(), c.expected);
    }
}

TEST_F(LinuxFileDialogTest, NoDialogProgramIsRefused) {
    bool called = false;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dialog_.open("T", "/tmp", [&](const char*) { called = true; }));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[dpf] ", 0), 0u);
    loop_.runFor(50);
    EXPECT_FALSE(called);
    EXPECT_EQ(loop_.watchedCount(), 0u);
}

// The dialog program answers only when the test lets it, after it has seen the host's loop tick on.
TEST_F(LinuxFileDialogTest, TheHostRunsOnWhileTheDialogIsOpenAndASecondRequestIsRefused) {
    install("zenity", "while [ ! -e \"$d/go\" ]; do /bin/sleep 0.01; done\necho /tmp/późno.wav");
    bool finished = false;
    std::string result;
    ASSERT_TRUE(dialog_.open("T", "", [&](const char* path) {
        finished = true;
        result = path != nullptr ? path : "(null)";
    }));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dialog_.open("T", "", [](const char*) {}));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[dpf] ", 0), 0u);
    const int ticksBefore = loop_.ticks;
    ASSERT_TRUE(loop_.runUntil([&] { return finished || loop_.ticks - ticksBefore >= 8; }, 20000));
    EXPECT_FALSE(finished);
    EXPECT_TRUE(dialog_.isOpen());
    std::ofstream(dir_ + "/go") << "";
    ASSERT_TRUE(loop_.runUntil([&] { return finished; }, 20000));
    EXPECT_EQ(result, "/tmp/późno.wav");
}

TEST_F(LinuxFileDialogTest, ClosingWhileTheDialogIsOpenKillsAndReapsIt) {
    install("zenity", "exec /bin/sleep 30");
    const int descriptorsBefore = openDescriptors();
    bool called = false;
    auto dialog = std::make_unique<LinuxFileDialog>(loop_);
    ASSERT_TRUE(dialog->open("T", "", [&](const char*) { called = true; }));
    std::ifstream pidFile;
    ASSERT_TRUE(loop_.runUntil(
        [&] {
            std::ifstream in(dir_ + "/pid");
            return in.good() && in.peek() != EOF;
        },
        20000));
    pid_t pid = 0;
    std::ifstream(dir_ + "/pid") >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);

    dialog.reset();
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD); // reaped: no zombie left
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_EQ(loop_.watchedCount(), 0u);
    loop_.runFor(30);
    EXPECT_FALSE(called);
}

} // namespace
