#include "engine/script/script.h"

#include <stdexcept>

#include "engine/script/archive_tokenizer.h"
#include "engine/script/method_value.h"
#include "engine/script/script_math.h"
#include "engine/script/variable.h"
#include "platform/win32/debug_output.h"

namespace qrn {

void ScriptInterface::bind(const ScopeHandle& scope, MemberList& members)
{
    for (const std::string& variable : variables_) members.add(variable, Variable::create());
    for (const SmartHandle<MethodDeclaration>& method : methods_)
        members.add(method->name(), MethodValue::create(method, scope));
}

// What parsing a program collects; nothing is bound before the end of the text.
struct Script::Program {
    std::vector<Import> imports;
    std::vector<std::string> globals;
    std::map<std::string, SmartHandle<ScriptInterface>> interfaces;
    std::vector<SmartHandle<MethodDeclaration>> methods;
};

namespace {

void expect(Tokenizer& tokenizer, TokenKind kind, const char* message)
{
    if (tokenizer.next_token().kind != kind) tokenizer.error(message);
}

// After "import": ";" alone, or items "object {as interface}" separated by ",".
template <class Import>
void parse_import(Tokenizer& tokenizer, std::vector<Import>& imports)
{
    Token token = tokenizer.next_token();
    if (token.kind == TokenKind::Semicolon) return;
    if (token.kind != TokenKind::Identifier) tokenizer.error("Expected \";\"");
    for (;;) {
        Import& item = imports.emplace_back();
        item.object = std::move(token.text);
        for (token = tokenizer.next_token(); token.kind == TokenKind::KwAs; token = tokenizer.next_token()) {
            Token interface = tokenizer.next_token();
            if (interface.kind != TokenKind::Identifier) tokenizer.error("Expected Identifyer");
            item.interfaces.push_back(std::move(interface.text));
        }
        if (token.kind == TokenKind::Semicolon) return;
        if (token.kind != TokenKind::Comma) tokenizer.error("Expected \";\"");
        token = tokenizer.next_token();
        if (token.kind != TokenKind::Identifier) tokenizer.error("Expected Identifyer");
    }
}

// "interface" name "{" declare section, method declarations (stray ";" skipped) "}"
SmartHandle<ScriptInterface> parse_interface(Tokenizer& tokenizer)
{
    expect(tokenizer, TokenKind::KwInterface, "Expected \"interface\"");
    Token name = tokenizer.next_token();
    if (name.kind != TokenKind::Identifier) tokenizer.error("Expected identifier");
    auto interface = make_handle<ScriptInterface>(std::move(name.text));
    expect(tokenizer, TokenKind::LeftBrace, "Expected \"{\"");
    parse_declare_section(interface->variables(), tokenizer);
    for (Token token = tokenizer.next_token();; token = tokenizer.next_token()) {
        if (token.kind == TokenKind::RightBrace) return interface;
        if (token.kind == TokenKind::Identifier) {
            tokenizer.put_back_token(std::move(token));
            interface->methods().push_back(make_handle<MethodDeclaration>(tokenizer));
        } else if (token.kind != TokenKind::Semicolon) {
            tokenizer.error("Expected \"}\"");
        }
    }
}

[[noreturn]] void already_defined(const std::string& name)
{
    throw std::runtime_error("Identifier \"" + name + "\" already defined");
}

}  // namespace

Script::Script() { add_scriptable(&ScriptMath::shared()); }

Script::~Script()
{
    for (const ValueHandle& object_value : object_values_) {
        if (Scriptable* object = scriptable_of(object_value)) {
            object->detach(global_scope_);
            object->release_unused_values();
        }
    }
    object_values_.clear();
    // Method values refer to the scopes they were defined in, and member scopes to
    // the global scope: empty the maps so those cycles let go.
    if (global_scope_) global_scope_->clear();
    for (auto& [name, scope] : member_scopes_) scope->clear();
}

void Script::add_scriptable(Scriptable* object)
{
    if (loaded_) throw std::runtime_error("Scriptables must be added before load");
    std::string name = object->name();
    if (scriptables_.contains(name)) throw std::runtime_error("Scriptable \"" + name + "\" allready added");
    scriptables_.emplace(std::move(name), object);
}

void Script::start_load()
{
    if (loaded_) throw std::runtime_error("Can only load script once");
    loaded_ = true;  // for good, also when the load fails
}

void Script::load(Archive& archive)
{
    start_load();
    try {
        ArchiveTokenizer tokenizer(archive);
        parse_and_bind(tokenizer);
    } catch (const std::exception& error) {
        report_load_failure(archive, error);
        throw;
    }
}

void Script::load_encrypted(Archive& archive, const KeyTable& keys)
{
    start_load();
    try {
        EncryptedArchiveTokenizer tokenizer(archive, keys);
        parse_and_bind(tokenizer);
    } catch (const std::exception& error) {
        report_load_failure(archive, error);
        throw;
    }
}

// The failure names the line at most; the debug output says which file it was,
// before the caller reports the failure.
void Script::report_load_failure(const Archive& archive, const std::exception& error)
{
    win32::OutputDebugStringA("Script: cannot load the script file " + archive.name() + ": " + error.what() + "\n");
}

// imports, then a declare section, then interfaces and methods up to the end.
void Script::parse_and_bind(Tokenizer& tokenizer)
{
    Program program;
    Token token = tokenizer.next_token();
    for (; token.kind == TokenKind::KwImport || token.kind == TokenKind::Semicolon; token = tokenizer.next_token())
        if (token.kind == TokenKind::KwImport) parse_import(tokenizer, program.imports);
    tokenizer.put_back_token(std::move(token));

    parse_declare_section(program.globals, tokenizer);

    for (token = tokenizer.next_token(); token.kind != TokenKind::EndOfFile; token = tokenizer.next_token()) {
        if (token.kind == TokenKind::KwInterface) {
            tokenizer.put_back_token(std::move(token));
            SmartHandle<ScriptInterface> interface = parse_interface(tokenizer);
            const std::string name = interface->name();
            if (!program.interfaces.try_emplace(name, std::move(interface)).second)
                tokenizer.error("Interface already declared");
        } else if (token.kind == TokenKind::Identifier) {
            tokenizer.put_back_token(std::move(token));
            program.methods.push_back(make_handle<MethodDeclaration>(tokenizer));
        } else {
            tokenizer.error("Expected interface or method");
        }
    }
    bind(program);
}

// The order decides which of two equal names wins: object names over globals and
// methods, interface members over the object's native ones.
void Script::bind(Program& program)
{
    global_scope_ = make_handle<ScriptContext>(ScopeHandle());

    std::vector<Scriptable*> imported;
    for (const Import& item : program.imports) {
        const auto registered = scriptables_.find(item.object);
        if (registered == scriptables_.end())
            throw std::runtime_error("Object \"" + item.object + "\" not found to import");
        Scriptable& object = *registered->second;
        const ScopeHandle member_scope = make_handle<ScriptContext>(global_scope_);
        member_scopes_.insert_or_assign(item.object, member_scope);
        const ValueHandle object_value = object.create_value(member_scope);
        global_scope_->declare(object.name(), object_value);
        member_scope->declare("this", object_value);
        object_values_.push_back(object_value);
        imported.push_back(&object);
        for (const std::string& interface_name : item.interfaces) {
            const auto interface = program.interfaces.find(interface_name);
            if (interface == program.interfaces.end())
                throw std::runtime_error("Interface \"" + interface_name + "\" not declared");
            object.declare_members(*interface->second, member_scope);
        }
    }

    for (const std::string& name : program.globals)
        if (!global_scope_->declare(name, Variable::create())) already_defined(name);

    for (const SmartHandle<MethodDeclaration>& method : program.methods)
        if (!global_scope_->declare(method->name(), MethodValue::create(method, global_scope_)))
            already_defined(method->name());

    for (std::size_t i = 0; i < program.imports.size(); ++i) {
        const ScopeHandle& member_scope = member_scopes_.at(program.imports[i].object);
        imported[i]->declare_members(*imported[i], member_scope);
        imported[i]->attach(member_scope);
    }
}

}  // namespace qrn
