#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "updater/registry_access.h"
#include "updater/updater_ui.h"

namespace updater::test {

// Records what the worker shows and answers its questions from a script (OK once
// the script runs out).
class RecordingUi : public UpdaterUi {
public:
    void set_status_text(const std::string& text) override { statuses.push_back(text); }
    bool ask(const Question& question) override
    {
        questions.push_back(question);
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void show_button(const std::string& text) override { buttons.push_back(text); }

    std::string last_status() const { return statuses.empty() ? std::string() : statuses.back(); }

    std::vector<std::string> statuses;
    std::vector<Question> questions;
    std::vector<std::string> buttons;
    std::deque<bool> answers;
};

// HKEY_LOCAL_MACHINE as a map of keys to values.
class FakeRegistry : public RegistryAccess {
public:
    ReadResult read(std::string_view key_path, std::string_view value_name, Value& value) override
    {
        const auto key = keys.find(std::string(key_path));
        if (key == keys.end()) return ReadResult::no_key;
        const auto found = key->second.find(std::string(value_name));
        if (found == key->second.end()) return ReadResult::no_value;
        value = found->second;
        return ReadResult::ok;
    }
    bool write_dword(std::string_view key_path, std::string_view value_name, std::uint32_t value) override
    {
        const auto key = keys.find(std::string(key_path));
        if (key == keys.end() || fail_writes) return false;
        key->second[std::string(value_name)] = dword(value);
        return true;
    }

    static Value string(std::string text) { return Value{kRegSz, std::move(text)}; }
    static Value dword(std::uint32_t value)
    {
        std::string data(4, '\0');
        for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return Value{kRegDword, data};
    }

    std::map<std::string, std::map<std::string, Value>> keys;
    bool fail_writes = false;
};

}  // namespace updater::test
