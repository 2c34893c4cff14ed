#include "tests/e2e/checks.h"

#include <cctype>
#include <chrono>
#include <thread>

namespace e2e {

void expect_clean_exit(const RunResult& result, int code, const std::string& side)
{
    EXPECT_FALSE(result.timed_out) << side << "\n" << result.transcript();
    EXPECT_EQ(result.signal, 0) << side << "\n" << result.transcript();
    EXPECT_EQ(result.exit_code, code) << side << "\n" << result.transcript();
    EXPECT_TRUE(result.box_lines().empty()) << side << "\n" << result.transcript();
}

std::unique_ptr<ScriptDatabase> read_profile(const GameRun& run, const std::string& name)
{
    const std::string folder = run.file("data/profiles/").string();
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto store = std::make_unique<ScriptDatabase>(folder);
        store->set_profile(name);
        if (store->load(false)) return store;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no profile " << name << " in " << run.folder();
    return std::make_unique<ScriptDatabase>(folder);
}

double number(const ScriptDatabase& store, const std::string& block, const std::string& name)
{
    return store.value_type(block, name) == ScriptDatabase::kFloat ? store.get_float(block, name)
                                                                   : store.get_integer(block, name);
}

std::vector<std::string> secret_forms(const std::string& secret)
{
    std::string upper = secret;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> forms = {secret, upper};
    for (const std::string& form : std::vector<std::string>(forms)) {
        std::string wide;
        for (char c : form) wide += {c, '\0'};
        forms.push_back(wide);
    }
    return forms;
}

}  // namespace e2e
