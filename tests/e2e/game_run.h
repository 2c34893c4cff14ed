#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One run of the game program for an end-to-end check: a scratch copy of the built
// game data with the check's fixture overlay on top, a registry folder of its own, and
// the program started in that folder headless, under a time limit, with its standard
// error read line by line as it comes.
namespace e2e {

// The game's key in the registry, as a run's registry folder holds it.
inline constexpr char kGameKey[] = "Software\\Pelk\\Corvane";

struct LogLine {
    double seconds = 0.0;  // since the program was started
    std::string text;
};

struct RunResult {
    int exit_code = -1;     // the program's exit status, or -1 when it did not exit
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool timed_out = false; // killed at the time limit
    std::vector<LogLine> log;

    // The message-box lines ("MessageBox[<caption>]: <text>") the program wrote.
    std::vector<std::string> box_lines() const;
    // The first line containing `text`, or nullptr.
    const LogLine* find(const std::string& text) const;
    // How many lines contain `text`.
    long count(const std::string& text) const;
    // Every line, for failure messages.
    std::string transcript() const;
};

class GameRun {
public:
    // Makes a fresh scratch folder for `check` (under the test's working folder) with
    // build/gamedata copied in and the overlay content/ci/<overlay>/ (by default the
    // check's own) copied over it when it exists.
    explicit GameRun(const std::string& check, const std::string& overlay = {});

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& registry_folder() const { return registry_; }
    // A file of the scratch copy, by its path relative to the game's folder.
    std::filesystem::path file(const std::string& relative) const { return folder_ / relative; }

    // Writes a file of the scratch copy (an input playback, say).
    void write(const std::string& relative, const std::string& bytes) const;
    // Runs qrn-regseed with these arguments against this run's registry folder; throws
    // when it fails.
    void seed(const std::vector<std::string>& arguments) const;
    // Runs qrn-pack encipher on a file of the scratch copy, giving `<file>.enc`.
    void encipher(const std::string& relative) const;

    // Starts the program with `arguments` in the scratch folder and waits at most
    // `limit` for it; `environment` adds to the headless environment. `watch`, when
    // given, sees each output line as it comes (on the calling thread).
    RunResult run(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment = {},
                  std::chrono::seconds limit = std::chrono::seconds(60),
                  const std::function<void(const LogLine&)>& watch = {}) const;
    // From any thread: sends `signal` to the program run() is running (and to
    // everything it started); nothing when none is running. SIGKILL makes a
    // program that dies without a word.
    void send_signal(int signal) const;

    // Starts another program (a tool, the updater) the same way, its standard input
    // reading `input` and then its end.
    RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::string& input = {}, const std::map<std::string, std::string>& environment = {},
                          std::chrono::seconds limit = std::chrono::seconds(60)) const;

private:
    std::filesystem::path folder_;
    std::filesystem::path registry_;
    std::filesystem::path runtime_;
    // The process group of the program run() is running, 0 when none.
    mutable std::mutex running_mutex_;
    mutable int running_group_ = 0;
};

// Reads a whole file as bytes; empty when it does not exist.
std::string read_file(const std::filesystem::path& path);

}  // namespace e2e
