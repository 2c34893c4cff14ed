#include "tests/e2e/game_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace fs = std::filesystem;
namespace {

struct Spawned {
    RunResult result;
    std::string output;  // everything the program wrote, both streams
};

// Starts `program` in `folder` with the environment changes, both output streams into
// one pipe; reads it until the program closes it or `limit` passes, then reaps it.
// Standard input reads `input` (a few lines at most), then its end. `running`, when
// given, is told the program's process group once it runs and 0 before it is reaped.
Spawned spawn(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder,
              const std::map<std::string, std::string>& environment, std::chrono::seconds limit,
              const std::string& input = {}, const std::function<void(const LogLine&)>& watch = {},
              const std::function<void(pid_t)>& running = {})
{
    int pipe_ends[2], input_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0 || pipe2(input_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        setpgid(0, 0);  // one group, so a hang can be ended with everything it started
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(pipe_ends[1], STDERR_FILENO);
        dup2(input_ends[0], STDIN_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(126);
        // Headless whatever the caller's session has: no program may reach a display.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        std::string path = program.string();
        argv.push_back(path.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    close(input_ends[0]);
    if (running) running(child);
    if (!input.empty() && write(input_ends[1], input.data(), input.size()) != ssize_t(input.size()))
        throw std::runtime_error("cannot write the program's input");
    close(input_ends[1]);
    Spawned spawned;
    RunResult& result = spawned.result;
    std::string pending;
    const auto deadline = started + limit;
    const auto add_line = [&](std::string text) {
        const std::chrono::duration<double> at = std::chrono::steady_clock::now() - started;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        result.log.push_back({at.count(), std::move(text)});
        if (watch) watch(result.log.back());
    };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(-child, SIGKILL);
            break;
        }
        pollfd wait_for{pipe_ends[0], POLLIN, 0};
        const int ready = poll(&wait_for, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        spawned.output.append(buffer, std::size_t(got));
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            add_line(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    if (!pending.empty()) add_line(pending);
    close(pipe_ends[0]);
    if (running) running(0);
    int status = 0;
    if (result.timed_out) {
        waitpid(child, &status, 0);
    } else {
        // The pipe closes when the program exits; anything it left running is ended.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        kill(-child, SIGKILL);
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status) && !result.timed_out) result.signal = WTERMSIG(status);
    return spawned;
}

std::map<std::string, std::string> headless_environment(const fs::path& registry, const fs::path& runtime)
{
    return {{"SDL_VIDEODRIVER", "offscreen"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"ALSOFT_DRIVERS", "null"},
            {"MESA_SHADER_CACHE_DISABLE", "true"},
            {"XDG_RUNTIME_DIR", runtime.string()},
            {"CORVANE_REGISTRY_DIR", registry.string()},
            // The checks read the program's progress lines from its debugger output.
            {"CORVANE_DEBUG_OUTPUT", "1"}};
}

void run_tool(const fs::path& tool, const std::vector<std::string>& arguments, const fs::path& folder,
              const std::map<std::string, std::string>& environment)
{
    const Spawned spawned = spawn(tool, arguments, folder, environment, std::chrono::seconds(60));
    if (spawned.result.exit_code != 0)
        throw std::runtime_error(tool.filename().string() + " failed: " + spawned.output);
}

}  // namespace

std::vector<std::string> RunResult::box_lines() const
{
    std::vector<std::string> boxes;
    for (const LogLine& line : log) {
        if (line.text.rfind("MessageBox[", 0) == 0) boxes.push_back(line.text);
    }
    return boxes;
}

const LogLine* RunResult::find(const std::string& text) const
{
    for (const LogLine& line : log) {
        if (line.text.find(text) != std::string::npos) return &line;
    }
    return nullptr;
}

long RunResult::count(const std::string& text) const
{
    return std::count_if(log.begin(), log.end(),
                         [&](const LogLine& line) { return line.text.find(text) != std::string::npos; });
}

std::string RunResult::transcript() const
{
    std::ostringstream out;
    out << "exit " << exit_code << ", signal " << signal << (timed_out ? ", timed out" : "") << "\n";
    for (const LogLine& line : log) out << "  [" << line.seconds << "] " << line.text << "\n";
    return out.str();
}

GameRun::GameRun(const std::string& check, const std::string& overlay_name)
{
    const fs::path root = fs::current_path() / "runs" / check;
    fs::remove_all(root);
    folder_ = root / "game";
    registry_ = root / "registry";
    runtime_ = root / "runtime";
    fs::create_directories(root);
    fs::create_directories(registry_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    fs::copy(CORVANE_GAMEDATA_DIR, folder_, fs::copy_options::recursive);
    const fs::path overlay = fs::path(CORVANE_FIXTURES_DIR) / (overlay_name.empty() ? check : overlay_name);
    if (fs::exists(overlay))
        fs::copy(overlay, folder_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void GameRun::write(const std::string& relative, const std::string& bytes) const
{
    std::ofstream out(file(relative), std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file(relative).string());
}

void GameRun::seed(const std::vector<std::string>& arguments) const
{
    run_tool(CORVANE_REGSEED, arguments, folder_, headless_environment(registry_, runtime_));
}

void GameRun::encipher(const std::string& relative) const
{
    const fs::path plain = file(relative);
    run_tool(CORVANE_PACK, {"encipher", plain.string(), plain.string() + ".enc"}, folder_,
             headless_environment(registry_, runtime_));
}

RunResult GameRun::run(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                       std::chrono::seconds limit, const std::function<void(const LogLine&)>& watch) const
{
    std::map<std::string, std::string> all = headless_environment(registry_, runtime_);
    for (const auto& [name, value] : environment) all[name] = value;
    return spawn(CORVANE_PROGRAM, arguments, folder_, all, limit, {}, watch, [this](pid_t group) {
               const std::lock_guard lock(running_mutex_);
               running_group_ = group;
           }).result;
}

void GameRun::send_signal(int signal) const
{
    const std::lock_guard lock(running_mutex_);
    if (running_group_ > 0) kill(-running_group_, signal);
}

RunResult GameRun::run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               const std::string& input, const std::map<std::string, std::string>& environment,
                               std::chrono::seconds limit) const
{
    std::map<std::string, std::string> all = headless_environment(registry_, runtime_);
    for (const auto& [name, value] : environment) all[name] = value;
    return spawn(program, arguments, folder_, all, limit, input).result;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace e2e
