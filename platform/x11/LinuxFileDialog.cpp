// The open-file dialog on Linux, run as a child process. Main (user-interface) thread only.
#include "LinuxFileDialog.hpp"

#include "ConsoleOutput.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace DISTRHO {

namespace {

// Full path of an executable `name` in a folder of PATH, or empty. Empty PATH entries (which would mean
// the host's working folder) are skipped.
std::string findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        if (end > start) {
            std::string candidate = folders.substr(start, end - start) + "/" + name;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

std::vector<std::string> LinuxFileDialog::commandLine(const char* title, const char* startFolder,
                                                      std::string& program) {
    const std::string name = title != nullptr ? title : "";
    std::string folder = startFolder != nullptr ? startFolder : "";

    program = findOnPath("zenity");
    if (!program.empty()) {
        std::vector<std::string> args{"zenity", "--file-selection", "--title=" + name};
        if (!folder.empty()) {
            // The trailing slash makes zenity open the folder itself rather than select it.
            if (folder.back() != '/') folder += '/';
            args.push_back("--filename=" + folder);
        }
        args.push_back("--file-filter=Pliki WAV | *.wav *.WAV");
        args.push_back("--file-filter=Wszystkie pliki | *");
        return args;
    }

    program = findOnPath("kdialog");
    if (!program.empty()) {
        // kdialog takes the folder as a plain argument before the filter, so one is always given, and one
        // that begins with '-' is written so that it cannot read as an option.
        if (folder.empty()) {
            const char* home = std::getenv("HOME");
            folder = home != nullptr && home[0] != '\0' ? home : ".";
        }
        if (folder[0] == '-') folder = "./" + folder;
        return {"kdialog", "--getopenfilename", folder, "*.wav *.WAV|Pliki WAV", "--title", name};
    }
    return {};
}

LinuxFileDialog::~LinuxFileDialog() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    closePipe();
}

bool LinuxFileDialog::open(const char* title, const char* startFolder,
                           std::function<void(const char*)> done) {
    if (isOpen()) {
        d_stderr("a file dialog is already open");
        return false;
    }
    std::string program;
    std::vector<std::string> args = commandLine(title, startFolder, program);
    if (args.empty()) {
        d_stderr("no file dialog program found on PATH (zenity or kdialog)");
        return false;
    }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        d_stderr("file dialog: cannot make a pipe: %s", std::strerror(errno));
        return false;
    }

    // The child reads nothing, writes its answer to the pipe and starts with default signal handling and
    // no blocked signals, whatever the host set for itself. It gets standard input, output and error only:
    // every other descriptor of the host (its project's lock file, its sockets, opened without close-on-exec
    // or not) is closed in the child before the program starts.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        close(fds[1]);
        d_stderr("file dialog: cannot keep the host's descriptors from the dialog program");
        return false;
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    if (result != 0) {
        close(fds[0]);
        d_stderr("file dialog: cannot start %s: %s", program.c_str(), std::strerror(result));
        return false;
    }

    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    pipe_ = fds[0];
    output_.clear();
    done_ = std::move(done);
    if (!loop_.watchFd(pipe_, [this] { onReadable(); })) {
        d_stderr("file dialog: the host's run loop refused to watch the dialog's pipe");
        close(pipe_);
        pipe_ = -1;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        done_ = nullptr;
        return false;
    }
    return true;
}

void LinuxFileDialog::onReadable() {
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(pipe_, chunk, sizeof(chunk));
        if (n > 0) {
            output_.append(chunk, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            // End of the answer (or a broken pipe): the program is exiting; finish now if it has.
            closePipe();
            poll();
            return;
        }
    }
}

void LinuxFileDialog::poll() {
    if (pid_ <= 0) return;
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    if (reaped == 0 || (reaped < 0 && errno == EINTR)) return;
    // Otherwise the program has exited. A host that ignores SIGCHLD (or reaps every child itself) leaves
    // no status to collect (ECHILD): then the pipe alone tells the answer.
    const bool statusKnown = reaped == pid_;

    // Whatever the program wrote before it exited is still in the pipe (unless a child of its own keeps
    // the pipe open, which must not hold up the answer).
    if (pipe_ >= 0) {
        char chunk[4096];
        ssize_t n;
        while ((n = read(pipe_, chunk, sizeof(chunk))) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) output_.append(chunk, size_t(n));
        closePipe();
    }
    std::string path;
    path.swap(output_);
    // Both programs end the path with a new line: a path that arrived whole has it.
    const bool whole = !path.empty() && path.back() == '\n';
    if (whole) path.pop_back();
    const bool chosen =
        !path.empty() && (statusKnown ? WIFEXITED(status) && WEXITSTATUS(status) == 0 : whole);
    pid_ = -1;
    std::function<void(const char*)> done;
    done.swap(done_);
    if (done) done(chosen ? path.c_str() : nullptr);
}

void LinuxFileDialog::closePipe() {
    if (pipe_ < 0) return;
    loop_.unwatchFd(pipe_);
    close(pipe_);
    pipe_ = -1;
}

} // namespace DISTRHO
