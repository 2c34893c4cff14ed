#include "updater/install_journal.h"

#include <charconv>

namespace updater {

namespace {

constexpr std::string_view kMagic = "KX_FIXUP journal 1\n";
constexpr std::string_view kEnd = "end\n";

void put(std::string& out, std::string_view field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += '\n';
}

// Reads "<length>:<bytes>\n" fields in order; fails once for good on any damage.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : rest_(bytes) {}

    std::optional<std::string> field()
    {
        std::size_t length = 0;
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), length);
        const auto digits = static_cast<std::size_t>(end - rest_.data());
        if (error != std::errc() || digits == 0 || digits >= rest_.size() || *end != ':') return std::nullopt;
        rest_.remove_prefix(digits + 1);
        if (rest_.size() < length + 1 || rest_[length] != '\n') return std::nullopt;
        std::string value(rest_.substr(0, length));
        rest_.remove_prefix(length + 1);
        return value;
    }

    std::optional<std::size_t> count()
    {
        const auto text = field();
        std::size_t value = 0;
        if (!text || text->empty() ||
            std::from_chars(text->data(), text->data() + text->size(), value).ptr != text->data() + text->size())
            return std::nullopt;
        return value;
    }

    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

char kind_code(InstallJournal::Step::Kind kind)
{
    switch (kind) {
        case InstallJournal::Step::Kind::folder:
            return 'D';
        case InstallJournal::Step::Kind::removal:
            return 'R';
        case InstallJournal::Step::Kind::file:
            break;
    }
    return 'F';
}

}  // namespace

std::string encode_journal(const InstallJournal& journal)
{
    std::string out(kMagic);
    put(out, journal.direction == InstallJournal::Direction::forward ? "forward" : "back");
    put(out, std::to_string(journal.note.size()));
    for (const std::string& line : journal.note) put(out, line);
    put(out, std::to_string(journal.steps.size()));
    for (const InstallJournal::Step& step : journal.steps) {
        put(out, std::string{kind_code(step.kind), step.had_old ? '1' : '0'});
        put(out, step.target.native());
        put(out, step.backup.native());
        put(out, step.staged.native());
    }
    out += kEnd;
    return out;
}

std::optional<InstallJournal> decode_journal(std::string_view bytes)
{
    if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    FieldReader reader(bytes.substr(kMagic.size()));
    InstallJournal journal;
    const auto direction = reader.field();
    if (direction == "forward")
        journal.direction = InstallJournal::Direction::forward;
    else if (direction == "back")
        journal.direction = InstallJournal::Direction::back;
    else
        return std::nullopt;

    const auto notes = reader.count();
    if (!notes) return std::nullopt;
    for (std::size_t i = 0; i < *notes; ++i) {
        auto line = reader.field();
        if (!line) return std::nullopt;
        journal.note.push_back(std::move(*line));
    }
    const auto steps = reader.count();
    if (!steps) return std::nullopt;
    for (std::size_t i = 0; i < *steps; ++i) {
        const auto code = reader.field();
        auto target = reader.field();
        auto backup = reader.field();
        auto staged = reader.field();
        if (!code || code->size() != 2 || !target || target->empty() || !backup || !staged) return std::nullopt;
        InstallJournal::Step step;
        if ((*code)[0] == 'D')
            step.kind = InstallJournal::Step::Kind::folder;
        else if ((*code)[0] == 'R')
            step.kind = InstallJournal::Step::Kind::removal;
        else if ((*code)[0] == 'F')
            step.kind = InstallJournal::Step::Kind::file;
        else
            return std::nullopt;
        if ((*code)[1] != '0' && (*code)[1] != '1') return std::nullopt;
        step.had_old = (*code)[1] == '1';
        step.target = std::move(*target);
        step.backup = std::move(*backup);
        step.staged = std::move(*staged);
        // Every file moves from a staged copy; an existing file or removal has a backup.
        if (step.kind == InstallJournal::Step::Kind::file && step.staged.empty()) return std::nullopt;
        if (step.kind != InstallJournal::Step::Kind::folder && step.had_old && step.backup.empty())
            return std::nullopt;
        journal.steps.push_back(std::move(step));
    }
    if (reader.rest() != kEnd) return std::nullopt;
    return journal;
}

}  // namespace updater
