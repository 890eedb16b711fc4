/*
 * Starts tolvane-cli as a child process with its output and error streams sent to files in a
 * temporary folder of its own and its input read from /dev/null, then polls for its end and reads
 * both files back. RunCli starts and waits for one command. RunClisTogether starts every command
 * before waiting for the first, so they run at the same time.
 */
#include "support/RunCli.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "support/Fixtures.h"

// The child gets the test's own environment through this.
extern char** environ;

namespace tolvane::test {
namespace {

// One running tolvane-cli with its output going to files of its own.
class Running {
  public:
    explicit Running(const std::vector<std::string>& args) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> all{TOLVANE_CLI_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // On failure pid_ stays -1. Wait then skips waiting, only reads the files, and leaves
        // exitCode at -1.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    CliResult Wait(std::chrono::milliseconds deadline) {
        CliResult result;
        if (pid_ > 0) {
            const auto end = std::chrono::steady_clock::now() + deadline;
            int status = 0;
            // Polls every 2 ms instead of blocking, so the deadline can be checked. After SIGKILL
            // the blocking waitpid reaps the child, so status holds the signal and exitCode
            // becomes 128 + 9 = 137.
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() >= end) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    result.timedOut = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        result.out = ReadBytes(dir_ / "out");
        result.err = ReadBytes(dir_ / "err");
        return result;
    }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, std::chrono::milliseconds deadline) {
    return Running(args).Wait(deadline);
}

std::vector<CliResult> RunClisTogether(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::unique_ptr<Running>> running;
    for (const auto& args : commands) running.push_back(std::make_unique<Running>(args));
    std::vector<CliResult> results;
    // Each deadline counts from its own Wait, so a later command's 120 s start only once the
    // earlier ones have ended.
    for (auto& r : running) results.push_back(r->Wait(std::chrono::seconds(120)));
    return results;
}

}  // namespace tolvane::test
