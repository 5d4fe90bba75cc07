#pragma once
// The command text a thermal label printer is sent for one article: a header,
// then the label of a template file or a label of the program's own. Two
// printer languages: the header language (commands that begin with "^") and
// the line language (one command a line).

#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"
#include "storage/layout/field_desc.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

enum class LabelPrinter : int16_t
{
    none = 0,
    page = 1,
    header_language = 2,
    line_language = 3,
};

// What the labels show, from the company's label settings.
struct LabelLook
{
    int16_t format = 1; // 1 small, 2 medium, 3 large
    bool code39 = false;
};

// The records a template's fields read, and what the built-in label prints.
struct LabelSource
{
    RecordImage article;
    std::optional<RecordImage> movement;
    std::optional<RecordImage> order;
    Quantity quantity{}; // the template field _CON
    std::string barcode; // the code the bar code carries
    std::string description_1, description_2;
    Amount price{};
    std::string vat_code;
};

struct LabelCommand
{
    std::string text;
    int32_t copies = 1; // how many times the text is sent
};

// The field a template names: a 4-character tag, or a tag with a one-digit
// subscript in brackets ("MGPR[2]"); nullopt for any other name.
std::optional<std::vector<uint32_t>> field_path_from_name(std::string_view name);

// A field's format word as the card descriptions give it; 0 when none does.
using LabelFieldFormat = uint32_t (*)(FieldPath path);
void set_label_field_format(LabelFieldFormat lookup);

// The text for `copies` labels of one article. With a template the label is
// the template's, the text asks the printer for one label and is sent once a
// copy; without one it is the built-in label, which asks for them all and is
// sent once.
LabelCommand label_command(LabelPrinter printer, const LabelLook& look, const LabelSource& source,
                           int32_t copies, std::optional<std::string_view> template_text);

// Record text put into a command: control characters become blanks, and
// inside a quoted field a double quote and a backslash become harmless, so that
// no article's text can end the command or add another.
std::string label_safe_text(std::string_view text, bool quoted);

} // namespace velto
