#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Shell/script_database.h"
#include "tests/e2e/game_run.h"

// What every end-to-end check asks of a run, and the settings-store files the
// checks read and write in a run's folder.
namespace e2e {

// Fails the check (without ending it) unless the run exited by itself with
// `code`, on no signal and inside its time limit, and wrote no message-box line.
// `side` names the run in the failure messages of a check with several.
void expect_clean_exit(const RunResult& result, int code, const std::string& side = {});

// The profile `name` ("probe_hud", say) of the run's folder, read as the game
// reads it. A program may be writing it, so a failed read is tried again for a
// few seconds; after that the check fails and the store comes back empty.
std::unique_ptr<ScriptDatabase> read_profile(const GameRun& run, const std::string& name);

// A number a profile holds, whichever kind the script stored it as.
double number(const ScriptDatabase& store, const std::string& block, const std::string& name);

// The forms a secret (a password, say) could take in a file or on the wire:
// as written, upper-cased, and both as UTF-16.
std::vector<std::string> secret_forms(const std::string& secret);

// Rewrites one value of a profile of the run's copy through the settings
// store, so the file keeps its own form. `Value` is one the store keeps
// (std::string, float or std::int32_t).
template <class Value>
void set_profile_value(const GameRun& run, const std::string& profile, const std::string& block,
                       const std::string& name, Value value)
{
    ScriptDatabase store(run.file("data/profiles/").string());
    store.set_profile(profile);
    ASSERT_TRUE(store.load(false)) << "no profile " << profile << " in " << run.folder();
    store.setValue(block, name, value);
    store.save();
}

// The same for the autopilot profile's block "run".
template <class Value>
void set_autopilot(const GameRun& run, const std::string& name, Value value)
{
    set_profile_value(run, "autopilot", "run", name, value);
}

}  // namespace e2e
