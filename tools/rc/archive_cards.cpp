// An archive's card declaration becomes its list window, its card window, its
// two members and its row of the openers' table; the named procedures get
// their slots.
#include "archive_cards.h"

#include "emit_support.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace velto::rc {

namespace {

// A card window is numbered this far above its list window, as the program's windows always were.
constexpr int card_window_offset = 10000;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Members are known by the archive's last two letters: MXBA the list of DBBA;
// a card of a DB archive is FMBA, a table's card has the table's own tag.
std::string list_member_id(const ArchiveCardSource& card)
{
    return "MX" + card.archive.substr(2);
}

std::string card_member_id(const ArchiveCardSource& card)
{
    return card.archive.starts_with("DB") ? "FM" + card.archive.substr(2) : card.archive;
}

WindowSource list_window(const ArchiveCardSource& card)
{
    WindowSource window{card.where, card.unit};
    window.number = card.list_window;
    window.name = lower(card.archive) + "_list";
    window.title = card.list_title;
    window.form = "archive_list";
    window.proc_name = "archive_list";
    window.tag = list_member_id(card);
    return window;
}

WindowSource card_window(const ArchiveCardSource& card)
{
    WindowSource window = card.card_window;
    window.unit = card.unit;
    window.number = card_window_number(card);
    window.name = window.form = card.name;
    window.title = card.title;
    window.proc_name = "card_window";
    return window;
}

MemberSource member(const ArchiveCardSource& card, int number, std::string id, std::string handler)
{
    MemberSource made{card.where, number, std::move(id)};
    made.depth = 1; // under the root, beside the base member
    made.handler_name = std::move(handler);
    return made;
}

bool declares_archive(const Build& build, const std::string& tag)
{
    return std::any_of(build.records.begin(), build.records.end(),
                       [&](const auto& record) { return record->tag == tag && !record->variant; }) ||
           std::any_of(build.archives.begin(), build.archives.end(),
                       [&](const Archive& archive) { return archive.tag == tag; });
}

std::string tag_literal(const std::string& tag)
{
    return tag.empty() ? "Tag()" : "Tag(\"" + tag + "\")";
}

void check_slot(int slot, bool member_handler, Where where, Diagnostics& diagnostics)
{
    for (const NamedProcedure& named : named_procedures)
        if (named.slot == slot && named.member_handler == member_handler)
            diagnostics.error(where, std::string(member_handler ? "handler " : "form procedure ") +
                                         std::to_string(slot) + " is " + std::string(named.name) +
                                         "'s, which the compiler gives");
}

} // namespace

std::optional<int> named_procedure_slot(std::string_view name, bool member_handler)
{
    for (const NamedProcedure& named : named_procedures)
        if (named.name == name && named.member_handler == member_handler)
            return named.slot;
    return std::nullopt;
}

int card_window_number(const ArchiveCardSource& card)
{
    return card.name.empty() ? 0 : card.list_window + card_window_offset;
}

void expand_archive_cards(Build& build, Diagnostics& diagnostics)
{
    Forms& forms = forms_of(build);
    if (forms.cards.empty())
        return;
    auto table = std::find_if(forms.members.begin(), forms.members.end(),
                              [](const MemberTableSource& members) { return members.number == 1; });
    if (table == forms.members.end())
        return diagnostics.error(forms.cards.front().where, "the archives' members need the member table");
    std::set<std::string> archives;
    std::vector<MemberSource> members;
    for (const ArchiveCardSource& card : forms.cards) {
        if (!declares_archive(build, card.archive))
            diagnostics.error(card.where, "unknown archive '" + card.archive + "'");
        if (!archives.insert(card.archive).second)
            diagnostics.error(card.where, "the windows of " + card.archive + " are declared twice");
        forms.windows.push_back(list_window(card));
        if (!card.name.empty())
            forms.windows.push_back(card_window(card));
        members.push_back(member(card, card.list_member, list_member_id(card), ""));
        members.push_back(member(card, card.card_member, card_member_id(card), "card_member"));
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const MemberSource& a, const MemberSource& b) { return a.number < b.number; });
    table->members.insert(table->members.end(), members.begin(), members.end());
}

void resolve_procedure_slots(Forms& forms, Diagnostics& diagnostics)
{
    bool any = false;
    auto named = [&](const std::string& name, bool member_handler, Where where, int& slot) {
        if (name.empty())
            return;
        any = true;
        if (auto found = named_procedure_slot(name, member_handler))
            slot = *found;
        else
            diagnostics.error(where,
                              std::string(member_handler ? "unknown handler '" : "unknown procedure '") +
                                  name + "'");
    };
    for (WindowSource& window : forms.windows)
        named(window.proc_name, false, window.where, window.proc_slot);
    for (MemberTableSource& table : forms.members)
        for (MemberSource& member : table.members)
            named(member.handler_name, true, member.where, member.handler_slot);
    if (!any)
        return;
    // A slot stated by number must not be one that the names take.
    for (const WindowSource& window : forms.windows)
        if (window.proc_name.empty())
            check_slot(window.proc_slot, false, window.where, diagnostics);
    for (const MemberTableSource& table : forms.members)
        for (const MemberSource& member : table.members)
            if (member.handler_name.empty())
                check_slot(member.handler_slot, true, member.where, diagnostics);
}

OutputFile emit_archive_windows(const Build& build)
{
    std::vector<const ArchiveCardSource*> cards;
    if (build.forms)
        for (const ArchiveCardSource& card : build.forms->cards)
            cards.push_back(&card);
    // In the order of their list members, whichever area declares them.
    std::sort(cards.begin(), cards.end(), [](const ArchiveCardSource* a, const ArchiveCardSource* b) {
        return a->list_member < b->list_member;
    });
    std::ostringstream rows;
    for (const ArchiveCardSource* each : cards) {
        const ArchiveCardSource& card = *each;
        rows << "    {" << tag_literal(card.command) << ", " << tag_literal(card.archive) << ", "
             << card.list_member << ", " << card.list_window << ", " << cp1252_literal(card.list_title)
             << ", " << card.card_member << ", " << card_window_number(card) << "},\n";
    }
    std::ostringstream out;
    out << generated_banner << "// The archives' windows, as their areas declare them.\n#pragma once\n\n"
        << "#include \"platform/core/tag.h\"\n\n#include <cstdint>\n#include <string_view>\n\n"
        << "namespace velto {\n\n"
        << "// One archive's windows: the list's and the card's members and window descriptions.\n"
        << "struct ArchiveWindows\n{\n"
        << "    Tag command; // none: opened only from elsewhere\n    Tag archive;\n"
        << "    int32_t list_member = 0;\n    int32_t list_window = 0;\n    std::string_view title;\n"
        << "    int32_t card_member = 0;\n    int32_t card_window = 0; // 0: its card is not built "
           "yet\n};\n\n"
        << "inline constexpr ArchiveWindows archive_windows_table[] = {\n"
        << rows.str() << "    {}, // keeps the table from being empty\n};\n\n"
        << "// The slots of the procedures that the compiler places.\nnamespace proc_slot {\n";
    for (const NamedProcedure& named : named_procedures)
        out << "inline constexpr int32_t " << named.name << " = " << named.slot << ";\n";
    out << "} // namespace proc_slot\n\n} // namespace velto\n";
    return {"resources/archive_windows.h", out.str()};
}

} // namespace velto::rc
