#include "updater/updater_worker.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/win32/code_page.h"
#include "platform/win32/file.h"
#include "platform/win32/path.h"
#include "updater/control_texts.h"
#include "updater/file_transaction.h"
#include "updater/folder_lock.h"
#include "updater/install_names.h"
#include "updater/package.h"
#include "updater/self_installer.h"
#include "updater/updater_texts.h"

namespace updater {

namespace fs = std::filesystem;

namespace {

// What a package asks for, read and checked in full before anything is touched.
struct InstallPlan {
    struct File {
        const PackageEntry* entry;
        std::string install_name;  // UTF-8, backslashes as in the package
    };
    std::optional<RegistryKeys> keys;  // names converted to UTF-8
    std::optional<StartupMessage> startup;
    std::vector<std::string> folders;
    std::vector<std::string> removals;
    std::vector<File> files;
};

std::string control_text(const Package& package, std::string_view name)
{
    const PackageEntry* entry = package.find(name);
    return entry ? package.contents(*entry) : std::string();
}

std::vector<std::string> converted(std::vector<std::string> strings)
{
    for (std::string& s : strings) s = win32::cp1251_to_utf8(s);
    return strings;
}

// Throws PackageError when a control text is damaged.
InstallPlan read_plan(const Package& package)
{
    InstallPlan plan;
    if (const PackageEntry* entry = package.find(kRegistryKeysEntry)) {
        RegistryKeys keys = parse_registry_keys(package.contents(*entry));
        for (std::string* s :
             {&keys.key_path, &keys.program_path_value, &keys.program_name_value, &keys.patch_level_value})
            *s = win32::cp1251_to_utf8(*s);
        plan.keys = std::move(keys);
    }
    if (const PackageEntry* entry = package.find(kStartupMsgEntry)) {
        StartupMessage message = parse_startup_message(package.contents(*entry));
        plan.startup = StartupMessage{win32::cp1251_to_utf8(message.caption), win32::cp1251_to_utf8(message.text)};
    }
    plan.folders = converted(parse_string_list(control_text(package, kFoldersEntry)));
    plan.removals = converted(parse_string_list(control_text(package, kFilesToRemoveEntry)));

    const auto translations = parse_name_table(control_text(package, kXlatNamesTableEntry));
    for (const PackageEntry& entry : package.entries()) {
        if (entry.is_control()) continue;
        std::string install_name = entry.name;
        for (const auto& [from, to] : translations) {
            if (equal_ignoring_ascii_case(from, entry.name)) {
                install_name = to;
                break;
            }
        }
        plan.files.push_back({&entry, win32::cp1251_to_utf8(install_name)});
    }
    return plan;
}

// The first name of the plan that would leave the program folder, if any.
std::optional<std::string> first_unsafe_name(const InstallPlan& plan)
{
    for (const auto& file : plan.files)
        if (!is_safe_relative_name(file.install_name)) return file.install_name;
    for (const auto* names : {&plan.folders, &plan.removals})
        for (const std::string& name : *names)
            if (!is_safe_relative_name(name)) return name;
    return std::nullopt;
}

class Worker {
public:
    Worker(UpdaterUi& ui, win32::RegistryStore& registry, fs::path own_file)
        : ui_(ui), registry_(registry), own_file_(std::move(own_file))
    {
    }

    UpdaterState run(const std::vector<std::string>& arguments)
    {
        if (arguments.size() >= 4) {
            if (arguments[3] != "MAKEEXE") {
                ui_.set_status_text(texts::kUsage);
                return finish(ExitStatus::usage);
            }
            return build(arguments[1], arguments[2]);
        }
        return install(arguments.size() >= 2 ? std::optional<fs::path>(arguments[1]) : std::nullopt);
    }

    ExitStatus status() const noexcept { return status_; }

private:
    // Records the outcome: `ending` for a cancelled question or a finished
    // build, `waiting` (for the user's OK) for everything else.
    UpdaterState finish(ExitStatus status, UpdaterState state = UpdaterState::waiting)
    {
        status_ = status;
        return state;
    }

    UpdaterState build(const fs::path& package, const fs::path& output)
    {
        try {
            build_self_installer(own_file_, package, output);
            return finish(ExitStatus::done, UpdaterState::ending);
        } catch (const SelfInstallerError& error) {
            // Unlike a finished build, a failed one waits so that its message can be read.
            ui_.set_status_text(error.what());
            return finish(ExitStatus::file_failed);
        }
    }

    // The registry reader: a missing key and a missing value have their own texts.
    std::optional<win32::RegistryValue> read_registry_value(const std::string& key_path, const std::string& name,
                                                            bool silent)
    {
        std::optional<win32::RegistryValue> value;
        try {
            value = registry_.value(win32::HKEY_LOCAL_MACHINE, key_path, name);
        } catch (const win32::RegistryError&) {
            if (!silent) ui_.set_status_text(texts::format(texts::kRegistryKeyError, key_path));
            return std::nullopt;
        }
        if (!value && !silent) ui_.set_status_text(texts::format(texts::kRegistryReadError, name));
        return value;
    }

    static std::string as_text(const std::optional<win32::RegistryValue>& value)
    {
        return value ? value->data.substr(0, value->data.find('\0')) : std::string();
    }

    bool write_patch_level(const std::string& key_path, const std::string& value_name, std::uint32_t level)
    {
        try {
            registry_.set_value(win32::HKEY_LOCAL_MACHINE, key_path, value_name, win32::RegistryValue::dword(level));
            return true;
        } catch (const win32::RegistryError&) {
            return false;
        }
    }

    // What an interrupted install needs to record its patch level: key, value name, level.
    static std::vector<std::string> patch_level_note(const RegistryKeys& keys)
    {
        return {keys.key_path, keys.patch_level_value, std::to_string(keys.package_level)};
    }

    bool write_patch_level(const std::vector<std::string>& note)
    {
        if (note.size() != 3) return false;
        std::uint32_t level = 0;
        const auto [end, error] = std::from_chars(note[2].data(), note[2].data() + note[2].size(), level);
        if (error != std::errc() || end != note[2].data() + note[2].size()) return false;
        return write_patch_level(note[0], note[1], level);
    }

    // Finishes or undoes an install into `base` that was cut off, before
    // anything else looks at the program folder; false, with the reason shown,
    // when its journal cannot be read.
    bool recover(const fs::path& base)
    {
        try {
            recover_install(base, [this](const std::vector<std::string>& note) { return write_patch_level(note); });
            return true;
        } catch (const FileTransactionError& failure) {
            ui_.set_status_text(texts::format(texts::kFileError, failure.target().string()));
            return false;
        }
    }

    // The program folder without its trailing separator.
    static fs::path folder_path(const std::string& folder)
    {
        fs::path base = win32::resolve_path(folder);
        if (!base.has_filename()) base = base.parent_path();
        return base;
    }

    UpdaterState install(const std::optional<fs::path>& package_file)
    {
        std::optional<Package> package;
        InstallPlan plan;
        try {
            package.emplace(package_file ? Package::open_file(*package_file) : Package::open_appended(own_file_));
            plan = read_plan(*package);
        } catch (const PackageError& error) {
            ui_.set_status_text(error.kind() == PackageError::Kind::invalid
                                    ? std::string(texts::kUsage)
                                    : texts::format(texts::kPackageDamaged, error.what()));
            return finish(ExitStatus::usage);
        }
        if (const auto name = first_unsafe_name(plan)) {
            ui_.set_status_text(texts::format(texts::kUnsafeName, *name));
            return finish(ExitStatus::usage);
        }
        if (!plan.keys) {
            ui_.set_status_text(texts::kProgramNotFound);
            return finish(ExitStatus::game_not_found);
        }
        const RegistryKeys& keys = *plan.keys;

        const auto folder_value = read_registry_value(keys.key_path, keys.program_path_value, false);
        const auto name_value = read_registry_value(keys.key_path, keys.program_name_value, false);
        std::string folder = as_text(folder_value);
        if (!folder.empty() && folder.back() != '/') folder += '/';
        // Once the folder is known, and before a cut-off install in it is
        // recovered, this run takes the folder for itself until it ends.
        std::error_code error;
        std::optional<FolderLock> lock;
        if (folder_value && !folder.empty() && fs::is_directory(folder_path(folder), error)) {
            switch (FolderLock::try_lock(folder_path(folder), lock)) {
                case FolderLock::Result::locked:
                    break;
                case FolderLock::Result::busy:
                    ui_.set_status_text(texts::format(texts::kFolderBusy, folder_path(folder).string()));
                    return finish(ExitStatus::folder_busy);
                case FolderLock::Result::failed:
                    ui_.set_status_text(texts::format(texts::kFileError, (folder_path(folder) / kLockName).string()));
                    return finish(ExitStatus::file_failed);
            }
            if (!recover(folder_path(folder))) return finish(ExitStatus::file_failed);
        }
        const fs::path program_file = win32::resolve_path(folder + as_text(name_value));
        if (!folder_value || !name_value || folder.empty() || !win32::file_exists(program_file.string())) {
            ui_.set_status_text(texts::kProgramNotFound);
            return finish(ExitStatus::game_not_found);
        }

        // Read after the recovery, which may have recorded the level of the install it finished.
        const auto level_value = read_registry_value(keys.key_path, keys.patch_level_value, true);
        std::uint32_t installed_level = 0;
        if (level_value && level_value->type == win32::REG_DWORD && level_value->data.size() >= 4) {
            for (int i = 3; i >= 0; --i)
                installed_level = (installed_level << 8) | static_cast<std::uint8_t>(level_value->data[i]);
        }

        if (plan.startup && !ui_.ask({plan.startup->caption, plan.startup->text, Question::Icon::information}))
            return finish(ExitStatus::cancelled, UpdaterState::ending);
        if (static_cast<std::int32_t>(installed_level) >= static_cast<std::int32_t>(keys.package_level) &&
            !ui_.ask({texts::kLevelQuestionCaption, texts::kLevelQuestion, Question::Icon::exclamation}))
            return finish(ExitStatus::cancelled, UpdaterState::ending);

        return apply(*package, plan, folder, program_file);
    }

    // `folder` ends with a separator; names are appended to it as the game spells them.
    UpdaterState apply(const Package& package, const InstallPlan& plan, const std::string& folder,
                       const fs::path& program_file)
    {
        const auto in_folder = [&folder](const std::string& name) {
            return fs::path(win32::resolve_path(folder + name));
        };
        FileTransaction transaction(folder_path(folder));
        for (const std::string& name : plan.folders) transaction.create_folder(in_folder(name));
        for (const std::string& name : plan.removals) transaction.remove(in_folder(name));

        for (const auto& file : plan.files) {
            const fs::path target = in_folder(file.install_name);
            ui_.set_status_text(texts::format(texts::kUpdatingFile, file.install_name));
            try {
                transaction.stage(target, target == program_file,
                                  [&](const FileTransaction::Writer& write) { package.unpack(*file.entry, write); });
            } catch (const PackageError&) {
                // An entry whose data is damaged: the package is at fault, not the file.
                ui_.set_status_text(texts::format(texts::kFileError, target.string()));
                return finish(ExitStatus::usage);  // the transaction rolls back
            } catch (const std::exception&) {
                ui_.set_status_text(texts::format(texts::kFileError, target.string()));
                return finish(ExitStatus::file_failed);  // the transaction rolls back
            }
        }
        const RegistryKeys& keys = *plan.keys;
        try {
            transaction.commit(patch_level_note(keys));
        } catch (const FileTransactionError& failure) {
            ui_.set_status_text(texts::format(texts::kFileError, failure.target().string()));
            return finish(ExitStatus::file_failed);
        }
        for (const auto& file : plan.files)
            ui_.set_status_text(texts::format(texts::kFileInstalled, in_folder(file.install_name).string()));

        if (!write_patch_level(keys.key_path, keys.patch_level_value, keys.package_level)) {
            transaction.roll_back();
            ui_.set_status_text(texts::format(texts::kRegistryWriteError, keys.patch_level_value));
            return finish(ExitStatus::level_not_written);
        }
        transaction.finish();
        ui_.set_status_text(texts::kInstalled);
        return finish(ExitStatus::done);
    }

    UpdaterUi& ui_;
    win32::RegistryStore& registry_;
    fs::path own_file_;
    // Anything that ends the run without naming its outcome is a failure.
    ExitStatus status_ = ExitStatus::file_failed;
};

}  // namespace

UpdaterState UpdaterWorker(const std::vector<std::string>& arguments, UpdaterUi& ui, win32::RegistryStore& registry,
                           const fs::path& own_file, ExitStatus* status)
{
    UpdaterState state;
    ExitStatus outcome;
    try {
        Worker worker(ui, registry, own_file);
        state = worker.run(arguments);
        outcome = worker.status();
    } catch (const std::exception& error) {
        // Nothing above lets a failure through on purpose; this keeps the program alive if one does.
        ui.set_status_text(std::string(error.what()) + "\r\n");
        state = UpdaterState::waiting;
        outcome = ExitStatus::file_failed;
    }
    if (status != nullptr) *status = outcome;
    ui.show_button(texts::kOk);
    return state;
}

}  // namespace updater
