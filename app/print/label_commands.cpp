/*
 * Builds the text sent to a label printer in either of its two command languages, from a template
 * or from a built-in layout. A template is copied character by character: read_field parses each
 * field, field_text finds it in a record and formats it, and printed_field fits the result to the
 * language. The built-in labels write fixed commands around the source's texts. The one shared
 * state is the format lookup, which set_label_field_format replaces for the labels built
 * afterwards.
 */
#include "app/print/label_commands.h"

#include "app/shell/dictionary.h"
#include "app/shell/import_outcome.h"
#include "storage/layout/field_text.h"

#include <array>
#include <cctype>

namespace velto {

namespace {

constexpr char line_end = '\r';
constexpr uint32_t style_bits = 0xFC00; // separators, sign styles, zero fill and display
constexpr uint32_t price_format = 15 | 2u << 16;
constexpr size_t ean13_length = 13, code39_length = 16;

uint32_t card_desc_format(FieldPath path)
{
    SDStore* store = dictionary_key_store();
    CardDescHandle descriptions;
    if (!store || failed(open_card_desc(descriptions, *store)))
        return 0;
    uint32_t code = 0;
    // The full path is tried first and then its tag alone, so that "MGPR[2]" can take the format
    // described for "MGPR".
    if (failed(get_card_desc_text(descriptions, path, &code, nullptr)) && path.size() > 1)
        (void)get_card_desc_text(descriptions, path.first(1), &code, nullptr);
    return code;
}

LabelFieldFormat& field_format_lookup()
{
    // One lookup for the whole program, set to the card descriptions on first use and returned by
    // reference so that the setter can replace it.
    static LabelFieldFormat lookup = card_desc_format;
    return lookup;
}

std::string without_trailing_blanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Whether the line written so far leaves a double quote open.
bool inside_quotes(std::string_view text)
{
    // Counting starts after the last line break, so an unpaired quote on one line does not affect
    // the next. The count holds because text inserted between quotes has its own double quotes
    // replaced first.
    size_t start = text.find_last_of("\r\n");
    std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
    size_t quotes = 0;
    for (char c : line)
        quotes += c == '"';
    return quotes % 2 == 1;
}

// ---- The header and the built-in label

std::string header(LabelPrinter printer, const LabelLook& look, int32_t copies)
{
    // The copies are not written here for the line language: its built-in label asks for them in
    // its closing "P" command.
    if (printer == LabelPrinter::line_language)
        return std::string("N") + line_end;
    std::string text;
    for (std::string command : {std::string(look.format == 3 ? "^Q50,2" : "^Q25,2"), std::string("^W50"),
                                std::string("^H10"), std::string("^S2"), std::string("^P1"),
                                "^C" + std::to_string(copies), std::string("^O0"), std::string("^L")})
        text += command + line_end;
    return text;
}

std::string price_text(const Amount& price)
{
    // The buffer has one byte more than the 15 characters returned, and the length is the same for
    // every amount.
    std::array<char, 16> text{};
    (void)RLFieldToText(reinterpret_cast<const uint8_t*>(&price), static_cast<uint16_t>(FieldType::decimal),
                        sizeof price, text.data(), FieldFormat{price_format});
    return std::string(text.data(), 15);
}

std::string barcode_text(const LabelLook& look, const LabelSource& source)
{
    std::string code = source.barcode;
    // Pads with blanks or cuts to the length of the bar code type: an 8-character code gets five
    // blanks for 13.
    code.resize(look.code39 ? code39_length : ean13_length, ' ');
    return code;
}

std::string quoted(std::string_view text)
{
    // The outer quotes are added after the cleaning, which would turn them into apostrophes.
    return '"' + label_safe_text(text, true) + '"';
}

std::string header_language_label(const LabelLook& look, const LabelSource& source)
{
    std::string text = std::string("B") + (look.code39 ? "A,5,5,2,5,60,0,1," : "E,5,5,2,5,65,0,1,") +
                       label_safe_text(barcode_text(look, source), false) + line_end;
    // Formats build on each other: 1 has the bar code alone, 2 adds the descriptions and the
    // price, 3 adds the VAT code as well.
    if (look.format >= 2) {
        text += "AB,15,95,1,1,1,0," + label_safe_text(source.description_1, false) + line_end;
        text += "AB,15,120,1,1,1,0," + label_safe_text(source.description_2, false) + line_end;
        text += "AC,15,150,1,1,1,0," + price_text(source.price) + line_end;
    }
    if (look.format >= 3)
        text += "AC,15,180,1,1,1,0," + label_safe_text(source.vat_code, false) + line_end;
    return text + "E" + line_end;
}

std::string line_language_label(const LabelLook& look, const LabelSource& source, int32_t copies)
{
    // Texts here stand between double quotes, so they go through quoted(); the other language
    // writes them bare and needs only the control characters replaced, since a line break would
    // end the command early.
    std::string text = std::string("B") + (look.code39 ? "250,50,0,3,3,3,80,B," : "250,50,0,E30,3,3,80,B,") +
                       quoted(barcode_text(look, source)) + line_end;
    if (look.format >= 2) {
        text += "A250,80,0,3,1,1,N," + quoted(source.description_1) + line_end;
        text += "A250,110,0,3,1,1,N," + quoted(source.description_2) + line_end;
        text += "A250,140,0,3,1,1,N," + quoted(price_text(source.price)) + line_end;
    }
    if (look.format >= 3)
        text += "A250,180,0,3,1,1,N," + quoted(source.vat_code) + line_end;
    return text + "P" + std::to_string(copies) + line_end;
}

// ---- Template fields: "!" [*|-] {/nnn|%nnn} "<" name ">"

struct TemplateField
{
    char style = 0;
    int width = 0;
    int start = 0; // 1-based; 0 from the first character
    std::string name;
    size_t length = 0; // of the whole field in the template
};

std::optional<TemplateField> read_field(std::string_view text)
{
    TemplateField field;
    size_t at = 1;
    if (at < text.size() && (text[at] == '*' || text[at] == '-'))
        field.style = text[at++];
    while (at < text.size() && (text[at] == '/' || text[at] == '%')) {
        // Exactly three digits must follow, and the bounds test comes first so that none is read
        // past the end; "/12<" is refused. A repeated group replaces the earlier value.
        if (at + 3 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at + 1])) ||
            !std::isdigit(static_cast<unsigned char>(text[at + 2])) ||
            !std::isdigit(static_cast<unsigned char>(text[at + 3])))
            return std::nullopt;
        int value = std::stoi(std::string(text.substr(at + 1, 3)));
        (text[at] == '/' ? field.width : field.start) = value;
        at += 4;
    }
    size_t close = text.find('>', at);
    if (at >= text.size() || text[at] != '<' || close == std::string_view::npos)
        return std::nullopt;
    field.name = std::string(text.substr(at + 1, close - at - 1));
    field.length = close + 1;
    return field;
}

// Lays the template's choices over the field's own format; without a style or a width that part of
// the format stays as it was.
uint32_t styled(uint32_t format, char style, int width)
{
    // "*" prints without thousands separators, "-" with them; both drop the other styles.
    if (style)
        format = (format & ~style_bits) | (style == '-' ? uint32_t{format_separators} : 0u);
    if (width > 0)
        format = (format & ~uint32_t{format_width_bits}) | static_cast<uint32_t>(width & 0xFF);
    return format;
}

// The first two letters of the name choose the record. In the line language an "OR" name is looked
// up in the article, as any other name is. The pointer refers into the source, and null makes the
// field print as nothing.
const RecordImage* record_of(std::string_view name, LabelPrinter printer, const LabelSource& source)
{
    if (name.starts_with("MV"))
        return source.movement ? &*source.movement : nullptr;
    if (name.starts_with("OR") && printer == LabelPrinter::header_language)
        return source.order ? &*source.order : nullptr;
    return &source.article;
}

// A pair named without its currency prints the euro amount.
std::vector<uint32_t> with_currency(const RecordImage& record, std::vector<uint32_t> path)
{
    FieldDesc desc;
    // If "MGPR" is a pair of decimals, the path {MGPR} becomes {MGPR, 2}; a path that already has
    // a subscript is left alone.
    if (path.size() == 1 && succeeded(RLFindFieldPath(record, path, &desc)) && desc.count == 2 &&
        desc.type() == FieldType::decimal)
        path.push_back(2);
    return path;
}

std::string field_text(const TemplateField& field, LabelPrinter printer, const LabelSource& source)
{
    const RecordImage* record = record_of(field.name, printer, source);
    std::optional<std::vector<uint32_t>> named = field_path_from_name(field.name);
    if (!record || !record->data || !named)
        return {};
    std::vector<uint32_t> path = with_currency(*record, *named);
    FieldDesc desc;
    // The end of the field is checked against the record's length, so a record shorter than its
    // layout gives an empty text instead of a read past its data.
    if (failed(RLFindFieldPath(*record, path, &desc)) || desc.end() > record->length)
        return {};
    uint32_t format = styled(field_format_lookup()(path), field.style, field.width);
    // A format without a width takes the field's size for text and 15 for other types. The width
    // must be settled here because it sizes the buffer below.
    if ((format & format_width_bits) == 0)
        format |= desc.type() == FieldType::text ? desc.size : 15u;
    std::string text(format & format_width_bits, ' ');
    (void)RLFieldToText(record->data + desc.offset, desc.type_word, desc.size, text.data(),
                        FieldFormat{format});
    return text;
}

std::string quantity_text(const TemplateField& field, const LabelSource& source)
{
    std::string text = source.quantity.text();
    if (field.width > 0)
        text.resize(static_cast<size_t>(field.width), ' ');
    return text;
}

// The field's text as the printer language writes it.
std::string printed_field(const TemplateField& field, LabelPrinter printer, const LabelSource& source,
                          bool quoted)
{
    // In the line language "_CON" has no special meaning and is looked up as a field of the
    // article.
    bool counted = printer == LabelPrinter::header_language && field.name == "_CON";
    std::string text = counted ? quantity_text(field, source) : field_text(field, printer, source);
    if (printer == LabelPrinter::header_language) {
        // The start counts from 1 in the formatted text, leading blanks included: 3 turns "ABCDEF"
        // into "CDEF". A start past the end is ignored.
        if (field.start > 0 && static_cast<size_t>(field.start) <= text.size())
            text = text.substr(static_cast<size_t>(field.start - 1));
        text = without_trailing_blanks(std::move(text));
    }
    return label_safe_text(text, quoted);
}

std::string template_label(LabelPrinter printer, const LabelSource& source, std::string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        char c = text[at];
        // A ";" starts a comment wherever it stands, even between quotes. The line break that ends
        // it is left for the next pass, so it still reaches the output.
        if (c == ';') {
            size_t end = text.find_first_of("\r\n", at);
            at = end == std::string_view::npos ? text.size() : end;
        } else if (c == '!' && at + 1 < text.size() && text[at + 1] == '!') {
            out += '!';
            at += 2;
        } else if (std::optional<TemplateField> field =
                       c == '!' ? read_field(text.substr(at)) : std::nullopt) {
            // Whether the field stands between quotes is judged from the output so far, not from
            // the template, so comments already dropped do not count.
            out += printed_field(*field, printer, source, inside_quotes(out));
            at += field->length;
        } else {
            out += c;
            ++at;
        }
    }
    return out;
}

} // namespace

std::optional<std::vector<uint32_t>> field_path_from_name(std::string_view name)
{
    // Called only once the length is known, so the first four characters exist: "MGPR" gives
    // {MGPR} and "MGPR[2]" gives {MGPR, 2}.
    auto tag = [&] { return Tag::from_text(name.substr(0, 4)).value; };
    if (name.size() == 4)
        return std::vector<uint32_t>{tag()};
    if (name.size() == 7 && name[4] == '[' && name[6] == ']' &&
        std::isdigit(static_cast<unsigned char>(name[5])))
        return std::vector<uint32_t>{tag(), static_cast<uint32_t>(name[5] - '0')};
    return std::nullopt;
}

void set_label_field_format(LabelFieldFormat lookup)
{
    // Null brings the card descriptions back.
    field_format_lookup() = lookup ? lookup : card_desc_format;
}

std::string label_safe_text(std::string_view text, bool quoted)
{
    std::string safe(text);
    for (char& c : safe) {
        // Compared as unsigned, because where char is signed an accented letter would be negative
        // and be blanked as a control character. Each replacement is one character for one, so
        // lengths do not change.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127)
            c = ' ';
        else if (quoted && c == '"')
            c = '\'';
        else if (quoted && c == '\\')
            c = '/';
    }
    return safe;
}

LabelCommand label_command(LabelPrinter printer, const LabelLook& look, const LabelSource& source,
                           int32_t copies, std::optional<std::string_view> template_text)
{
    // For 3 copies in the header language a template's text holds "^C1" and is sent three times,
    // while the built-in one holds "^C3" and is sent once.
    if (template_text)
        return {header(printer, look, 1) + template_label(printer, source, *template_text), copies};
    std::string label = printer == LabelPrinter::line_language ? line_language_label(look, source, copies)
                                                               : header_language_label(look, source);
    return {header(printer, look, copies) + label, 1};
}

} // namespace velto
