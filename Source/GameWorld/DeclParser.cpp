// The tokenizer and parser of the declaration language.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "Source/GameWorld/DeclTables.h"
#include "engine/io/archive.h"

namespace decl {
namespace {

[[noreturn]] void syntax_error() { throw std::runtime_error("SyNTAx eRrOR"); }

// Bytes compare as signed values, so 128..255 are never letters, digits or blanks.
bool is_space(int c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads decimal float text in the C locale; values beyond the float range become
// infinity (or zero when too small) instead of an undefined conversion.
float to_float(const std::string& text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        const auto e = text.find_first_of("eE");
        const bool tiny = e != std::string::npos && text.find('-', e) != std::string::npos;
        return tiny ? 0.0f : std::numeric_limits<float>::infinity();
    }
    if (std::fabs(value) > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

class Parser {
public:
    Parser(qrn::Archive& archive, DeclDatabase::Tables& tables) : archive_(archive), tables_(tables)
    {
        const std::uint32_t left = archive.size() - std::min(archive.position(), archive.size());
        bytes_.resize(left);
        if (left > 0) bytes_.resize(archive.checked_read(bytes_.data(), left));
    }

    void run()
    {
        current_ = read_char();
        read_statements();
    }

private:
    // The next byte of the input; beyond the last one this fails with the
    // archive's own read-past-end error.
    int read_char()
    {
        if (next_ < bytes_.size()) return static_cast<signed char>(bytes_[next_++]);
        char c = 0;
        if (archive_.checked_read(&c, 1) == 1) return static_cast<signed char>(c);
        throw std::range_error("Attempt to read past end of archive '" + archive_.name() + "'");
    }

    bool at_end() const { return next_ >= bytes_.size() && archive_.position() >= archive_.size(); }

    void next_token()
    {
        while (is_space(current_)) {
            if (at_end()) {
                kind_ = kEnd;
                return;
            }
            current_ = read_char();
        }
        text_.clear();
        if (current_ == '[') {
            for (int c = read_char(); c != ']'; c = read_char()) text_ += static_cast<char>(c);
            current_ = read_char();
            kind_ = kName;
            return;
        }
        if (current_ == '"') {
            for (int c = read_char(); c != '"'; c = read_char()) text_ += static_cast<char>(c);
            current_ = read_char();
            kind_ = kStringLiteral;
            return;
        }
        if (is_digit(current_)) {
            read_number();
            return;
        }
        if (is_letter(current_) || current_ == '_') {
            while (is_letter(current_) || is_digit(current_) || current_ == '_' || current_ == '.') {
                text_ += static_cast<char>(current_);
                current_ = read_char();
            }
            kind_ = keyword(text_);
            return;
        }
        kind_ = single(current_);
        current_ = read_char();
    }

    static int keyword(const std::string& word)
    {
        static const std::pair<const char*, int> words[] = {
            {"typedef", kTypedef}, {"namespace", kNamespace}, {"link", kLink},    {"dynamic", kDynamic},
            {"integer", kInteger}, {"float", kFloat},         {"string", kString},
        };
        for (const auto& [text, kind] : words)
            if (word == text) return kind;
        return kName;
    }

    static int single(int c)
    {
        switch (c) {
        case '=': return kAssign;
        case '&': return kConcat;
        case '-': return kMinus;
        case '+': return kPlus;
        case '*': return kTimes;
        case '/': return kDivide;
        case '(': return kOpen;
        case ')': return kClose;
        case '{': return kBegin;
        case '}': return kFinish;
        case ';': return kSemicolon;
        default: throw std::runtime_error("Unrecognized character");
        }
    }

    void read_number()
    {
        std::string digits;
        bool point = false;
        while (is_digit(current_) || (current_ == '.' && !point)) {
            point = point || current_ == '.';
            digits += static_cast<char>(current_);
            current_ = read_char();
        }
        bool exponent = false;
        std::string exponent_digits;
        if (current_ == 'e' || current_ == 'E') {
            exponent = true;
            current_ = read_char();
            while (is_digit(current_)) {
                exponent_digits += static_cast<char>(current_);
                current_ = read_char();
            }
        }
        if (!point && !exponent) {
            std::int32_t value = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            (void)end;
            if (error != std::errc()) throw std::runtime_error("Integer literal out of range");
            kind_ = kIntLiteral;
            int_value_ = value;
            return;
        }
        if (digits.back() == '.') digits += '0';
        if (exponent) {
            digits += 'e';
            digits.append(exponent_digits.empty() ? std::string_view("0") : std::string_view(exponent_digits));
        }
        kind_ = kFloatLiteral;
        float_value_ = to_float(digits);
    }

    // Fails unless the current token has kind, then reads the next one.
    void expect(int kind)
    {
        if (kind_ != kind) syntax_error();
        next_token();
    }

    // Reads the next token and fails unless it has kind.
    void expect_next(int kind)
    {
        next_token();
        if (kind_ != kind) syntax_error();
    }

    void read_statements()
    {
        if (++depth_ > kMaxDepth) syntax_error();
        next_token();
        for (;;) {
            if (kind_ == kTypedef) {
                read_type();
            } else if (kind_ == kNamespace) {
                read_namespace();
            } else if (kind_ == kDynamic || kind_ == kLink) {
                syntax_error();
            } else if (kind_ == kName || kind_ == kInteger || kind_ == kFloat || kind_ == kString) {
                read_value();
            } else {
                break;
            }
        }
        --depth_;
    }

    void read_namespace()
    {
        expect_next(kName);
        const std::string name = text_;
        expect_next(kAssign);
        expect_next(kBegin);
        const std::int32_t created = tables_.declare(ns_, name, kEntryNamespace);
        tables_.namespaces[static_cast<std::size_t>(created)].parent = ns_;
        const std::int32_t outer = ns_;
        ns_ = created;
        read_statements();
        if (kind_ != kFinish) syntax_error();
        ns_ = outer;
        next_token();
    }

    // The type code of the current token, which must be a type.
    std::int32_t type_code()
    {
        switch (kind_) {
        case kInteger: return kIntegerType;
        case kFloat: return kFloatType;
        case kString: return kStringType;
        case kName: return tables_.reference(ns_, text_);
        default: syntax_error();
        }
    }

    void read_type()
    {
        expect_next(kName);
        const std::int32_t index = tables_.declare(ns_, text_, kEntryType);
        expect_next(kAssign);
        expect_next(kBegin);
        next_token();
        while (kind_ != kFinish) {
            const std::int32_t member_type = type_code();
            expect_next(kName);
            Type& type = tables_.types[static_cast<std::size_t>(index)];
            if (type.by_name.count(text_) != 0) throw std::runtime_error("Member already declared");
            type.by_name.emplace(text_, type.members.size());
            type.members.push_back({member_type, text_});
            expect_next(kSemicolon);
            next_token();
        }
        next_token();
    }

    void read_value()
    {
        const std::int32_t type = type_code();
        expect_next(kName);
        const std::int32_t index = tables_.declare(ns_, text_, kEntryValue);
        tables_.values[static_cast<std::size_t>(index)].type = type;
        expect_next(kAssign);
        next_token();
        tables_.values[static_cast<std::size_t>(index)].tree = expression();
        expect(kSemicolon);
    }

    // Joins left and right under a new operator node; the tree may not grow
    // beyond the depth limit.
    static std::unique_ptr<Node> join(int kind, std::unique_ptr<Node> left, std::unique_ptr<Node> right)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->height = 1 + std::max(left ? left->height : 0, right->height);
        if (node->height > kMaxDepth) syntax_error();
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // One precedence level: operands of the next tighter level joined by op_a
    // or op_b, associating to the left.
    std::unique_ptr<Node> chain(std::unique_ptr<Node> (Parser::*operand)(), int op_a, int op_b)
    {
        auto left = (this->*operand)();
        while (kind_ == op_a || kind_ == op_b) {
            const int op = kind_;
            next_token();
            left = join(op, std::move(left), (this->*operand)());
        }
        return left;
    }

    // & binds loosest, then + and -, then * and /.
    std::unique_ptr<Node> expression() { return chain(&Parser::sum, kConcat, kConcat); }
    std::unique_ptr<Node> sum() { return chain(&Parser::product, kPlus, kMinus); }
    std::unique_ptr<Node> product() { return chain(&Parser::unary, kTimes, kDivide); }

    std::unique_ptr<Node> unary()
    {
        if (kind_ != kMinus) return primary();
        if (++depth_ > kMaxDepth) syntax_error();
        next_token();
        auto node = join(kMinus, nullptr, unary());
        --depth_;
        return node;
    }

    std::unique_ptr<Node> primary()
    {
        auto node = std::make_unique<Node>();
        switch (kind_) {
        case kIntLiteral:
            node->kind = kIntLiteral;
            node->int_value = int_value_;
            break;
        case kFloatLiteral:
            node->kind = kFloatLiteral;
            node->float_value = float_value_;
            break;
        case kStringLiteral:
            node->kind = kStringLiteral;
            node->text = text_;
            break;
        case kName:
            node->kind = kName;
            node->ref = tables_.reference(ns_, text_);
            break;
        case kOpen: {
            if (++depth_ > kMaxDepth) syntax_error();
            next_token();
            node = expression();
            if (kind_ != kClose) syntax_error();
            --depth_;
            break;
        }
        case kBegin: return record();
        default: throw std::runtime_error("Unexpected token");
        }
        next_token();
        return node;
    }

    std::unique_ptr<Node> record()
    {
        if (++depth_ > kMaxDepth) syntax_error();
        auto node = std::make_unique<Node>();
        node->kind = kRecord;
        next_token();
        while (kind_ == kName) {
            const std::string name = text_;
            expect_next(kAssign);
            next_token();
            auto value = expression();
            expect(kSemicolon);
            node->height = std::max(node->height, value->height + 1);
            if (node->height > kMaxDepth) syntax_error();
            if (!node->assigned.emplace(name, std::move(value)).second)
                throw std::runtime_error("Member value already assigned");
        }
        if (kind_ != kFinish) syntax_error();
        next_token();
        --depth_;
        return node;
    }

    qrn::Archive& archive_;
    DeclDatabase::Tables& tables_;
    std::string bytes_;
    std::size_t next_ = 0;
    int current_ = 0;
    int kind_ = kEnd;
    std::int32_t int_value_ = 0;
    float float_value_ = 0.0f;
    std::string text_;
    std::int32_t ns_ = 0;
    int depth_ = 0;
};

}  // namespace

void parse(qrn::Archive& archive, DeclDatabase::Tables& tables)
{
    Parser parser(archive, tables);
    parser.run();
}

}  // namespace decl
