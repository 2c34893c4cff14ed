#include "tests/context/context_support.h"

#include "engine/script/constant_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "tests/support/memory_data_store.h"

namespace context_test {

qrn::ValueHandle ScriptLog::add(qrn::ValueList& arguments)
{
    std::string entry;
    for (const qrn::ValueHandle& argument : arguments) {
        if (!entry.empty()) entry += ' ';
        if (argument->is_a(qrn::String::type_id))
            entry += static_cast<const qrn::String&>(*argument).text();
        else if (argument->is_a(qrn::NumberValue::type_id))
            entry += std::to_string(static_cast<const qrn::NumberValue&>(*argument).integer_value());
        else
            entry += "?";
    }
    entries.push_back(entry);
    return qrn::Void::instance();
}

std::unique_ptr<qrn::Script> load_script(const std::string& text, const std::vector<qrn::Scriptable*>& objects)
{
    auto script = std::make_unique<qrn::Script>();
    for (qrn::Scriptable* object : objects) script->add_scriptable(object);
    qrn::Archive archive = corvane_test::fixed_archive("test.qsf", text);
    script->load(archive);
    return script;
}

}  // namespace context_test
