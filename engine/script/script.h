#pragma once

#include <exception>
#include <map>
#include <string>
#include <vector>

#include "engine/io/archive.h"
#include "engine/io/key_table.h"
#include "engine/script/method_declaration.h"
#include "engine/script/scriptable.h"

namespace qrn {

class Tokenizer;

// An interface declared in script text: variables and methods that every object
// imported "as" it receives, in its own member scope.
class ScriptInterface final : public Interface {
public:
    explicit ScriptInterface(std::string name) : name_(std::move(name)) {}

    // One new Void variable per declared name, then one method value per method,
    // defined in scope (the importing object's member scope).
    void bind(const ScopeHandle& scope, MemberList& members) override;

    const std::string& name() const noexcept { return name_; }
    std::vector<std::string>& variables() noexcept { return variables_; }
    std::vector<SmartHandle<MethodDeclaration>>& methods() noexcept { return methods_; }

private:
    std::vector<std::string> variables_;
    std::vector<SmartHandle<MethodDeclaration>> methods_;
    std::string name_;
};

// One script program: imports of registered native objects, global variables,
// interfaces and methods, loaded once from a file.
//
// Native code makes a Script, registers the objects the script may import, loads
// the file, then calls script methods by name:
//
//   const qrn::ValueHandle init = script.context()->lookup("init", false);
//   if (init) init->call(arguments, init);
//
// A method found once may be kept and called any number of times. Script faults
// reach the caller as qrn::ScriptError with "Error on line N: " prefixes; what
// native methods throw passes unchanged. Every script can import "Math".
class Script {
public:
    // Registers the program's shared "Math" object, made by the first Script.
    Script();
    // Detaches the imported objects that still exist, then empties the scopes.
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Makes object importable under its name(); the Script does not own it.
    // Throws std::runtime_error "Scriptables must be added before load" after a
    // load started, and "Scriptable "<name>" allready added" for a name taken.
    void add_scriptable(Scriptable* object);

    // Reads and binds a plain script file from archive's position. Throws
    // std::runtime_error "Can only load script once" when a load was tried before
    // (also a failed one), ScriptParsingError for syntax errors (nothing bound),
    // and std::runtime_error for binding errors (what was bound stays bound). A
    // failed load also writes one debug-output line naming the archive.
    void load(Archive& archive);

    // As load, for an enciphered file read with a copy of keys.
    void load_encrypted(Archive& archive, const KeyTable& keys);

    // The global scope, where native code looks methods up (lookup with
    // must_exist false); null until a load has parsed the whole text.
    ScopeHandle context() const { return global_scope_; }

private:
    struct Import {
        std::string object;
        std::vector<std::string> interfaces;
    };
    struct Program;

    void start_load();
    static void report_load_failure(const Archive& archive, const std::exception& error);
    void parse_and_bind(Tokenizer& tokenizer);
    void bind(Program& program);

    bool loaded_ = false;
    std::map<std::string, Scriptable*> scriptables_;
    std::map<std::string, ScopeHandle> member_scopes_;
    std::vector<ValueHandle> object_values_;
    ScopeHandle global_scope_;
};

}  // namespace qrn
