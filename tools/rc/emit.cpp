/*
 * Turns a finished Build into the text of C++ source files, held in memory as path and text pairs;
 * nothing here touches the disk. The entry point walks the units, lets the helpers for forms,
 * reports, records, texts and menus append to shared streams, and assembles a header and a source
 * from them. Program-wide files follow: the message and code list tables, the compiled resources
 * and the archive catalog. The Build is only read, so the passes share no state except the streams
 * and the include set handed from one helper to the next.
 */
#include "archive_cards.h"
#include "emit_support.h"
#include "menus.h"
#include "model_reports.h"
#include "platform/core/text.h"

#include <algorithm>
#include <cstdio>

namespace velto::rc {

// Printable ASCII passes through, except the quote and the backslash; other bytes become escapes.
// An "è" is two bytes in UTF-8 but one, 0xE8, in Windows-1252, and comes out as \350.
std::string cp1252_literal(std::string_view utf8)
{
    std::string out = "\"";
    // Octal escapes: three digits at most, so a following digit never joins them.
    for (char c : utf8_to_cp1252(utf8)) {
        // Where char is signed, 0xE8 would be negative: it would pass as a control character and
        // print as a long octal number that does not fit the escape buffer.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string tag_literal(std::string_view tag)
{
    // The tag goes between the quotes unescaped, so it must hold no quote or backslash.
    return tag.empty() ? "Tag()" : "Tag(\"" + std::string(tag) + "\")";
}

// A field with a code list takes the list's name, so all fields on that list share one enum type;
// otherwise the enum is named after the field itself.
std::string enum_name(const Field& field)
{
    return field.list ? camel_case(field.list->name) : camel_case(field.name);
}

std::string enum_member(const Entry& entry)
{
    // Names that C++ would refuse as enumerators. An entry called "new" is written as new_, and
    // code using the enum must spell it that way; a name not in this set goes out unchanged.
    static const std::set<std::string> reserved = {
        "and",      "or",    "not",     "xor",    "private", "public", "delete",   "new",
        "true",     "false", "default", "export", "int",     "char",   "short",    "signed",
        "unsigned", "union", "class",   "struct", "this",    "auto",   "register", "return"};
    return reserved.count(entry.name) ? entry.name + "_" : entry.name;
}

void write_enum(std::ostream& out, const std::string& name, const char* underlying,
                const std::vector<Entry>& entries, bool hex, const std::string& indent)
{
    out << indent << "enum class " << name << " : " << underlying << "\n" << indent << "{\n";
    for (const Entry& entry : entries) {
        // An entry without a name has a text for the dictionary but nothing to call it in code.
        if (entry.name.empty())
            continue;
        // Room for the longest result: a 64-bit decimal with its sign takes 20 characters, the
        // hexadecimal form 18 with its prefix.
        char value[24];
        std::snprintf(value, sizeof value, hex ? "0x%llX" : "%lld", static_cast<long long>(entry.value));
        out << indent << "    " << enum_member(entry) << " = " << value << ",\n";
    }
    out << indent << "};\n";
}

// Messages become negative Result constants: number 12 is written as -12, the same sign the
// dictionary table uses, so a result can be matched to its text.
void emit_texts(const Build& build, const std::string& unit, std::ostream& header, std::ostream&)
{
    bool any = false;
    for (const Message& message : build.messages)
        if (message.unit == unit) {
            // The namespace opens at the unit's first message, so a unit without messages gets no
            // empty block.
            if (!any)
                header << "\nnamespace msg {\n";
            any = true;
            header << "inline constexpr Result " << message.name << " = -" << message.number << ";\n";
        }
    if (any)
        header << "} // namespace msg\n";
    for (const auto& list : build.lists) {
        if (list->unit != unit)
            continue;
        // One named entry is enough for an enum; a list with none would give an enum without
        // members.
        bool named = std::any_of(list->entries.begin(), list->entries.end(),
                                 [](const Entry& e) { return !e.name.empty(); });
        if (named)
            write_enum(header << "\n", camel_case(list->name), "uint16_t", list->entries, false, "");
        // Independent of the enum: a list may have an id constant, an enum, both or neither.
        if (list->id)
            header << "namespace code_list {\ninline constexpr int32_t " << list->name << " = " << *list->id
                   << ";\n}\n";
    }
}

OutputFile emit_dictionary_header(const Build&)
{
    std::ostringstream out;
    out << generated_banner << "// The texts of every message and code list, for the data dictionary.\n"
        << "#pragma once\n\n#include \"records/texts.h\"\n\nnamespace velto {\n\n"
        << "std::span<const MessageText> message_texts();\nstd::span<const CodeListText> "
           "code_list_texts();\n\n"
        << "} // namespace velto\n";
    return {"resources/texts.h", out.str()};
}

OutputFile emit_dictionary_source(const Build& build)
{
    std::ostringstream out;
    out << generated_banner << "#include \"resources/texts.h\"\n\nnamespace velto {\n\nnamespace {\n\n";
    out << "constexpr MessageText messages[] = {\n";
    std::vector<const Message*> messages;
    for (const Message& message : build.messages)
        messages.push_back(&message);
    // Sorted by the positive number but written negated: messages 3 and 1 give rows -1 and -3,
    // then the closing row 0. Pointers are sorted because the Build is const.
    std::sort(messages.begin(), messages.end(), [](auto a, auto b) { return a->number < b->number; });
    for (const Message* message : messages)
        out << "    {-" << message->number << ", \"" << message->name << "\", "
            << cp1252_literal(message->text) << "},\n";
    out << "    {0, \"\", \"\"},\n};\n\n";
    std::vector<std::string> lists;
    std::vector<const CodeList*> all;
    // Lists declared on their own and lists written inline go into the same table. Their entry
    // arrays share one namespace, so names of lists with an id must differ across both groups.
    for (const auto* group : {&build.lists, &build.inline_lists})
        for (const auto& list : *group)
            all.push_back(list.get());
    for (const CodeList* list : all) {
        if (!list->id)
            continue;
        out << "constexpr CodeListEntry " << list->name << "_entries[] = {\n";
        for (const Entry& entry : list->entries)
            out << "    {" << entry.value << ", " << cp1252_literal(entry.text) << "},\n";
        out << "};\n";
        // The row is kept back until every entry array is written, since the table that names
        // those arrays must come after them.
        lists.push_back("    {" + std::to_string(*list->id) + ", \"" + list->name + "\", " +
                        cp1252_literal(list->caption) + ", " + list->name + "_entries},\n");
    }
    out << "\nconstexpr CodeListText lists[] = {\n";
    for (const std::string& line : lists)
        out << line;
    out << "    {0, \"\", \"\", {}},\n};\n\n} // namespace\n\n";
    // The last entry of each table only keeps it from being empty.
    out << "std::span<const MessageText> message_texts()\n{\n    return "
           "std::span(messages).first(std::size(messages) - "
           "1);\n}\n\n";
    out << "std::span<const CodeListText> code_list_texts()\n{\n    return "
           "std::span(lists).first(std::size(lists) - "
           "1);\n}\n\n} // namespace velto\n";
    return {"resources/texts.cpp", out.str()};
}

OutputFile emit_program_resources_header(const Build& build)
{
    return {"resources/" + build.resources_name + ".h",
            std::string(generated_banner) +
                "// Every compiled resource of the build, in its stored format.\n#pragma once\n\n"
                "namespace velto {\n\n// Registers them with the program's resource table; called once at "
                "start.\n"
                "void register_" +
                build.resources_name + "();\n\n} // namespace velto\n"};
}

// Bytes as a string literal, split into lines that a compiler and a reader can take.
std::string bytes_literal(std::string_view bytes)
{
    // The length is passed along with the literal because stored bytes may include zeros, at which
    // a plain C string would end.
    std::string out = "std::string(\n        \"";
    size_t column = 0;
    for (char c : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(c));
        out += escape;
        // Breaks after every 32 bytes, but not after the last: 64 bytes give two lines, not an
        // empty third. Adjacent literals join again when compiled.
        if (++column % 32 == 0 && column < bytes.size())
            out += "\"\n        \"";
    }
    return out + "\", " + std::to_string(bytes.size()) + ")";
}

OutputFile emit_program_resources_source(const Build& build)
{
    // The resources name serves as file name, include and part of the function name, so it must be
    // valid in an identifier and match what the header function writes.
    std::ostringstream out;
    out << generated_banner << "#include \"resources/" << build.resources_name << ".h\"\n\n"
        << "#include \"platform/core/tag.h\"\n#include \"platform/shell/resources.h\"\n\n#include "
           "<string>\n\n"
        << "namespace velto {\n\nvoid register_" << build.resources_name << "()\n{\n";
    for (const Blob& blob : build.blobs)
        out << "    register_program_resource(Tag(\"" << blob.type << "\"), \"" << blob.name
            << "\",\n        " << bytes_literal(blob.bytes) << ");\n";
    out << "}\n\n} // namespace velto\n";
    return {"resources/" + build.resources_name + ".cpp", out.str()};
}

// Every archive the records declare, so that the store knows them all at open.
OutputFile emit_archive_catalog_source(const Build& build)
{
    std::ostringstream includes, list, fields, forms;
    std::set<std::string> units;
    for (const auto& record : build.records) {
        // Groups, records without a tag and empty forms are left out of all three tables, and add
        // no include.
        if (record->is_group || record->tag.empty() || record->is_empty_form())
            continue;
        if (units.insert(record->unit).second)
            includes << "#include \"" << record->unit << ".h\"\n";
        // Each variant gets its own row here, while only variant 0 goes on to the two archive
        // tables. An archive with variants 0 and 1 thus gives two exchange forms, one layout and
        // one field row.
        forms << "        {" << record->name << "::tag, " << record->variant << ", " << record->name
              << "::fields, " << record->name << "::size, " << record->name << "::exchange},\n";
        if (record->variant)
            continue;
        list << "    &" << record->name << "::archive,\n";
        fields << "        {" << record->name << "::tag, " << record->name << "::fields, " << record->name
               << "::info, " << record->name << "::list_columns, " << record->name << "::caption},\n";
    }
    std::ostringstream out;
    out << generated_banner << "#include \"records/archive_catalog.h\"\n"
        << includes.str()
        << "\nnamespace velto {\n\nstd::span<const ArchiveLayout* const> stored_archives()\n{\n"
        << "    static constexpr const ArchiveLayout* layouts[] = {\n"
        << list.str() << "        nullptr,\n    };\n"
        << "    // The last entry only keeps the table from being empty.\n"
        << "    return std::span(layouts).first(std::size(layouts) - 1);\n}\n\n"
        << "std::span<const StoredFields> stored_archive_fields()\n{\n"
        << "    static constexpr StoredFields all[] = {\n"
        << fields.str() << "    };\n    return all;\n}\n\n"
        << "std::span<const ExchangeForm> exchange_forms()\n{\n"
        << "    static constexpr ExchangeForm all[] = {\n"
        << forms.str() << "    };\n    return all;\n}\n\n} // namespace velto\n";
    return {"records/archive_catalog.cpp", out.str()};
}

std::vector<OutputFile> emit(const Build& build)
{
    std::vector<OutputFile> files;
    for (const std::string& unit : build.units) {
        std::ostringstream header, source, body;
        std::set<std::string> includes;
        std::ostringstream forms; // after the records, whose structs grids name
        // Forms and reports are gathered apart from the body, so this call order does not decide
        // their place in the header.
        emit_forms(build, unit, forms, includes);
        emit_reports(build, unit, forms, includes);
        emit_records(build, unit, body, source, includes);
        emit_texts(build, unit, body, source);
        emit_menus(build, unit, body, includes);
        header << generated_banner << "#pragma once\n\n#include \"records/record_support.h\"\n";
        // Written after the helpers have run, because they fill the set as they go; being a set,
        // it gives each include once and in sorted order.
        for (const std::string& include : includes)
            header << "#include \"" << include << ".h\"\n";
        header << "\nnamespace velto {\n" << body.str() << forms.str() << "\n} // namespace velto\n";
        files.push_back({unit + ".h", header.str()});
        files.push_back({unit + ".cpp", std::string(generated_banner) + "#include \"" + unit +
                                            ".h\"\n\nnamespace velto {\n" + source.str() +
                                            "\n} // namespace velto\n"});
    }
    files.push_back(emit_dictionary_header(build));
    files.push_back(emit_dictionary_source(build));
    files.push_back(emit_program_resources_header(build));
    files.push_back(emit_program_resources_source(build));
    files.push_back(emit_archive_catalog_source(build));
    // A test program's resources keep to their own windows; the openers read the program's.
    if (build.resources_name == "program_resources")
        files.push_back(emit_archive_windows(build));
    return files;
}

} // namespace velto::rc
