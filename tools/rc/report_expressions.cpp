// Report expressions: `total = G0`, `G0 += amount * 2`, `rows.count`. Names
// are the section's fields, `section.field` for another section's, and the
// job registers G0-G9 and page registers P0-P9. They compile to the
// evaluator's byte code: operands are host calls of (section, field path),
// or of the register's name; a store is a host procedure of the same.
#include "layout_forms.h"
#include "model_reports.h"

#include <cctype>

namespace velto::rc {

namespace {

// The bytes of the compiled code. op_push and op_store are followed by an operand, the other
// operations stand alone. An operand begins with a byte for its sort; for a call the number of
// arguments is added to it, so a register gives 0x40 and a field, with its key as argument, 0x41.
enum Code : uint8_t
{
    op_stop = 1,
    op_push = 3,
    op_add = 16,
    op_subtract = 17,
    op_multiply = 18,
    op_divide = 19,
    op_negate = 49,
    op_store = 66,
    operand_int32 = 0x00,
    operand_call = 0x40,
};

// A default-made token is the end mark, which tokens_of and end_ rely on.
struct Token
{
    enum Kind
    {
        name,
        number,
        symbol,
        end,
    } kind = end;
    std::string text;
};

// Splits the text and closes it with an end token: `G0 += amount * 2` gives name, symbol, name,
// symbol, number, end. A character that belongs to no token goes to *bad and the list comes back
// empty, without even the end token.
std::vector<Token> tokens_of(std::string_view text, std::string* bad)
{
    std::vector<Token> out;
    size_t i = 0;
    // Takes the longest run of accepted characters and moves i past it. The cast to unsigned char
    // is required: the <cctype> functions are undefined for negative values.
    auto word = [&](auto accept) {
        size_t start = i;
        while (i < text.size() && accept(static_cast<unsigned char>(text[i])))
            ++i;
        return std::string(text.substr(start, i - start));
    };
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ') {
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            // The dot is accepted inside a name, so `rows.count` arrives as one token and is split
            // in name_operand.
            out.push_back(
                {Token::name, word([](unsigned char d) { return std::isalnum(d) || d == '_' || d == '.'; })});
        } else if (std::isdigit(c)) {
            out.push_back({Token::number, word([](unsigned char d) { return std::isdigit(d) != 0; })});
        } else if (text.substr(i, 2) == "+=") {
            // Must be tried before the single symbols, or += would be split into + and =.
            out.push_back({Token::symbol, "+="}), i += 2;
        } else if (std::string_view("+-*/()=").find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back({Token::symbol, std::string(1, static_cast<char>(c))}), ++i;
        } else {
            *bad = std::string(1, static_cast<char>(c));
            return {};
        }
    }
    out.push_back({});
    return out;
}

// Writes the highest byte first: 258 becomes 00 00 01 02.
void put32(std::string& code, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        code += static_cast<char>(value >> shift);
}

// What a name stands for: the call's id and its arguments.
struct Operand
{
    // For a field this is the section's tag value, or 0 for the section the compute belongs to,
    // with the field's key as argument; for a register it is the register's own id, with no
    // arguments.
    uint32_t id = 0;
    std::vector<uint32_t> arguments;
};

class Compiler
{
public:
    Compiler(const Build& build, const ReportSource& report, const ReportSectionSource& section,
             const ReportCompute& compute, Diagnostics& diagnostics)
        : build_(build), report_(report), section_(section), where_(compute.where), diagnostics_(diagnostics)
    {
        std::string bad;
        // The text is split here already. If that fails, failed_ is set and statement() returns
        // without looking at the tokens.
        tokens_ = tokens_of(compute.text, &bad);
        if (!bad.empty())
            fail("'" + bad + "' is no part of an expression");
    }

    // Compiles one assignment. `total = G0` gives 3, 0x40 and the id of G0, then 66, 0x41, id 0
    // and the key of total, then 1: 17 bytes. An empty string means that an error was reported.
    std::string statement()
    {
        if (failed_)
            return {};
        std::optional<Operand> target = name_operand(take());
        bool adding = peek().text == "+=";
        if (!target || (peek().text != "=" && !adding))
            return fail("expected a field or register, then = or +=, then an expression"), std::string();
        take();
        // For += the old value is pushed before the expression and added after it: `G0 += amount *
        // 2` pushes G0, amount and 2, multiplies, adds and stores into G0. Since the whole right
        // side is compiled in between, the addition covers all of it.
        if (adding)
            push(*target);
        expression();
        if (adding)
            code_ += static_cast<char>(op_add);
        // Catches what the grammar left unread, such as the second name in `total = G0 G1`.
        if (peek().kind != Token::end)
            fail("'" + peek().text + "' does not continue the expression");
        code_ += static_cast<char>(op_store);
        call(*target);
        code_ += static_cast<char>(op_stop);
        return failed_ ? std::string() : code_;
    }

private:
    const Build& build_;
    const ReportSource& report_;
    const ReportSectionSource& section_;
    Where where_;
    Diagnostics& diagnostics_;
    std::vector<Token> tokens_;
    size_t at_ = 0;
    std::string code_;
    bool failed_ = false;

    // The list is empty after a bad character, hence the stand-by end token. take() does not step
    // past the end token, so at_ stays within the list however often the parser asks for more.
    const Token& peek() const { return tokens_.empty() ? end_ : tokens_[at_]; }
    Token take() { return tokens_.empty() || tokens_[at_].kind == Token::end ? end_ : tokens_[at_++]; }
    static inline const Token end_{};

    // Reports the first error of a compute and swallows the rest, which tend to follow from it.
    // That lets the parsing methods call fail() again on their way out.
    void fail(const std::string& message)
    {
        if (!failed_)
            diagnostics_.error(where_, message);
        failed_ = true;
    }

    void call(const Operand& operand)
    {
        // The argument count shares the byte with operand_call.
        code_ += static_cast<char>(operand_call | operand.arguments.size());
        put32(code_, operand.id);
        for (uint32_t argument : operand.arguments)
            put32(code_, argument);
    }

    void push(const Operand& operand)
    {
        code_ += static_cast<char>(op_push);
        call(operand);
    }

    // Recognises G or P with one digit after it. The two underscores bring the name to the four
    // characters of a tag: G0 becomes "__G0".
    std::optional<Operand> register_operand(const std::string& name)
    {
        if (name.size() != 2 || (name[0] != 'G' && name[0] != 'P') ||
            !std::isdigit(static_cast<unsigned char>(name[1])))
            return std::nullopt;
        return Operand{tag_value("__" + name), {}};
    }

    const ReportSectionSource* section_named(const std::string& name)
    {
        for (const ReportSectionSource& s : report_.sections)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    std::optional<Operand> name_operand(const Token& token)
    {
        if (token.kind != Token::name)
            return std::nullopt;
        // Registers are tried before fields, so a name like G0 cannot reach a field.
        if (std::optional<Operand> reg = register_operand(token.text))
            return reg;
        // The first dot separates the section from the field; what follows it is passed on whole
        // as the field's path. Without a dot the field is sought in the compute's own section.
        size_t dot = token.text.find('.');
        const ReportSectionSource* s = &section_;
        std::string field = token.text;
        if (dot != std::string::npos) {
            s = section_named(token.text.substr(0, dot));
            if (!s)
                return fail("no section '" + token.text.substr(0, dot) + "' in report " + report_.name),
                       std::nullopt;
            field = token.text.substr(dot + 1);
        }
        // A section without a record has no fields, so a name in it ends in the same error as an
        // unknown field.
        std::optional<ReportField> found = s->record ? report_field(build_, *s->record, field) : std::nullopt;
        if (!found)
            return fail("no field '" + field + "' in section " + s->name), std::nullopt;
        // Compares addresses, not names. `rows.amount` written inside rows therefore also gets 0,
        // provided that the caller passed the very section held in report.sections.
        uint32_t section_id = s == &section_ ? 0 : tag_value(s->tag);
        return Operand{section_id, {found->key}};
    }

    // Emits the code of one operand: a number, an expression in parentheses, a negated operand or
    // a name. When it returns without failure, the code leaves one more value on the evaluator's
    // stack.
    void primary()
    {
        Token token = take();
        if (token.kind == Token::number) {
            code_ += static_cast<char>(op_push);
            code_ += static_cast<char>(operand_int32);
            put32(code_, static_cast<uint32_t>(std::stoll(token.text.substr(0, 9))));
        } else if (token.text == "(") {
            expression();
            if (take().text != ")")
                fail("expected ) to close the (");
        } else if (token.text == "-") {
            // The minus takes just the next operand, so it binds tighter than * and /: `-2 * 3`
            // pushes 2, negates it, pushes 3 and multiplies.
            primary();
            code_ += static_cast<char>(op_negate);
        } else if (std::optional<Operand> operand = name_operand(token)) {
            push(*operand);
        } else {
            // If name_operand has already reported an unknown field or section, fail() keeps this
            // second message back.
            fail(token.kind == Token::end ? "the expression ends too soon"
                                          : "'" + token.text + "' is not a field, register or number");
        }
    }

    // The operator is emitted after both operands, and the loop works from left to right: `a / b *
    // c` divides first. The test of failed_ ends the loop after an error.
    void term()
    {
        primary();
        while (!failed_ && (peek().text == "*" || peek().text == "/")) {
            bool times = take().text == "*";
            primary();
            code_ += static_cast<char>(times ? op_multiply : op_divide);
        }
    }

    // The operands of + and - are whole terms, which gives * and / precedence: `a + b * 2` pushes
    // a, b and 2, then multiplies, then adds.
    void expression()
    {
        term();
        while (!failed_ && (peek().text == "+" || peek().text == "-")) {
            bool plus = take().text == "+";
            term();
            code_ += static_cast<char>(plus ? op_add : op_subtract);
        }
    }
};

} // namespace

// `section` has to be an element of report.sections, since the compiler recognises its own section
// by address. An empty result stands for an error already in the diagnostics.
std::string compile_report_expression(const Build& build, const ReportSource& report,
                                      const ReportSectionSource& section, const ReportCompute& compute,
                                      Diagnostics& diagnostics)
{
    return Compiler(build, report, section, compute, diagnostics).statement();
}

} // namespace velto::rc
