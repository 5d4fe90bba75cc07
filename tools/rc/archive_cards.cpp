// An archive's card declaration becomes its list window, its card window, its
// two members and its row of the openers' table; the named procedures get
// their slots.
#include "archive_cards.h"

#include "emit_support.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace velto::rc {

namespace {

// A card window is numbered this far above its list window, as the program's windows always were.
constexpr int card_window_offset = 10000;

std::string lower(std::string text)
{
    // The lambda takes an unsigned char because tolower is undefined for the negative values that
    // a signed char above 0x7F would give it.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Members are known by the archive's last two letters: MXBA the list of DBBA;
// a card of a DB archive is FMBA, a table's card has the table's own tag.
std::string list_member_id(const ArchiveCardSource& card)
{
    // The tag must have at least two characters, since substr throws when it starts past the end;
    // the same holds for the FM and KO names made below.
    return "MX" + card.archive.substr(2);
}

std::string card_member_id(const ArchiveCardSource& card)
{
    return card.archive.starts_with("DB") ? "FM" + card.archive.substr(2) : card.archive;
}

// The form and the procedure are the same for every list window; the number, title, name and tag
// tell one archive from another. DBBA gives the name "dbba_list" and the tag "MXBA".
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
    // Starting from the declaration's own window keeps whatever it states beyond the fields set
    // here; those are overwritten. The caller asks only for a card with a name, as the number
    // would otherwise be 0.
    WindowSource window = card.card_window;
    window.unit = card.unit;
    window.number = card_window_number(card);
    window.name = window.form = card.name;
    window.title = card.title;
    window.proc_name = "card_window";
    return window;
}

// An empty handler leaves the member without a procedure name, so that resolve_procedure_slots
// gives it no slot.
MemberSource member(const ArchiveCardSource& card, int number, std::string id, std::string handler)
{
    MemberSource made{card.where, number, std::move(id)};
    made.depth = 1; // under the root, beside the base member
    made.handler_name = std::move(handler);
    return made;
}

bool declares_archive(const Build& build, const std::string& tag)
{
    // Variants don't count: an archive is known by a stored record with its tag or by an entry
    // among the build's archives.
    return std::any_of(build.records.begin(), build.records.end(),
                       [&](const auto& record) { return record->tag == tag && !record->variant; }) ||
           std::any_of(build.archives.begin(), build.archives.end(),
                       [&](const Archive& archive) { return archive.tag == tag; });
}

// The copy of a list is a member of its own, known like the list's: KOBA for DBBA.
std::string copy_member_id(const ArchiveCardSource& card)
{
    return card.list_copy ? "KO" + card.archive.substr(2) : "";
}

// The controls a card's form may hold, which the card machinery answers by tag whichever card's
// window holds them.
struct CardControl
{
    const char* name;
    const char* tag;
};
// A name here is both the identifier written to the generated header and the key that
// card_control_tag looks up, so renaming an entry means changing those lookups too.
constexpr CardControl card_controls[] = {
    {"buttons", "buts"},
    {"template_fill", "TMPL"},
    {"notes", "NOTE"},
    {"detail_pages", "SCBT"},
    {"kind", "TIPO"},
    {"currency", "VALU"},
    {"page_label", "PAGS"},
    {"help", "HELP"},
    {"list_rows", "INDX"},
    {"rows_scroller", "VSFM"},
    {"third_page_scroller", "VSF2"},
};

std::string card_control_tag(std::string_view name)
{
    for (const CardControl& control : card_controls)
        if (name == control.name)
            return control.tag;
    // An unknown name gives an empty tag and no error, so the names passed by callers must be
    // spelled as in the table.
    return {};
}

// What a built card's form holds: its pages FM01..FM04 and their scroll bars.
struct CardForm
{
    std::array<int, 4> pages{};
    bool rows_scroller = false, third_page_scroller = false;
};

CardForm card_form(const Build& build, const ArchiveCardSource& card)
{
    CardForm made;
    // A card that is not built keeps four zero pages and no scroll bars, and its row still gets
    // written with them.
    if (card.name.empty() || !build.forms)
        return made;
    for (const FormSource& form : build.forms->forms) {
        if (form.name != card.name)
            continue;
        for (const ItemSource& item : form.items) {
            // The last character picks the place: FM03 gives '3' - '1' = 2, the third page. A grid
            // without a layout leaves its page at 0, as it has no number to report.
            if (item.kind == ItemKind::grid && item.layout && item.tag.size() == 4 &&
                item.tag.starts_with("FM0") && item.tag[3] >= '1' && item.tag[3] <= '4')
                made.pages[static_cast<size_t>(item.tag[3] - '1')] = item.layout->number;
            // Or-ing keeps a scroll bar once found; a plain assignment would let the next item of
            // the form clear it.
            made.rows_scroller |=
                item.kind == ItemKind::scroll && item.tag == card_control_tag("rows_scroller");
            made.third_page_scroller |=
                item.kind == ItemKind::scroll && item.tag == card_control_tag("third_page_scroller");
        }
    }
    return made;
}

// The bars every card's form shares: the card machinery answers their presses by position and
// enables their buttons by bit, whichever card's window holds them, so a card form that has one
// has it whole and in this order.
struct SharedBar
{
    std::string group;
    std::string name; // the namespace of its values
    std::vector<std::string> buttons;
};

const std::vector<SharedBar>& shared_bars()
{
    // The groups' tags come from the control table, so that the check and the generated constants
    // can't disagree on them. Changing a button's place here changes its generated position and
    // bit together.
    static const std::vector<SharedBar> bars = {
        {card_control_tag("buttons"), "card_bar", {"SAVE", "ESCA", "PREV", "NEXT", "EDIT", "LIST", "NEWR"}},
        {card_control_tag("detail_pages"), "page_bar", {"APPP", "PREP", "NEXP"}},
    };
    return bars;
}

void check_shared_bars(const FormSource& form, Diagnostics& diagnostics)
{
    for (const ItemSource& item : form.items)
        for (const SharedBar& bar : shared_bars()) {
            // A form without the bar passes, since only items of the buttons kind that carry the
            // bar's tag are compared.
            if (item.kind != ItemKind::buttons || item.tag != bar.group)
                continue;
            std::vector<std::string> tags;
            for (const ButtonSource& button : item.buttons)
                tags.push_back(button.tag);
            // Comparing whole lists catches a missing, an extra and a moved button alike, because
            // positions and bits follow from the order.
            if (tags == bar.buttons)
                continue;
            std::string wanted;
            for (const std::string& tag : bar.buttons)
                wanted += (wanted.empty() ? "" : " ") + tag;
            diagnostics.error(item.where, "a card's " + bar.group + " holds " + wanted + ", in that order");
        }
}

std::string shared_bar_values()
{
    // Positions count from 1 and bits from 0: EDIT, fifth in card_bar, gives edit_button = 5 and
    // edit_bit = 0x10. The seven buttons together make all = 0x7f, the three of page_bar 0x7.
    std::ostringstream out;
    out << "// The controls that a card's form may hold, answered by the card machinery by tag.\n"
        << "namespace card_control {\n";
    for (const CardControl& control : card_controls)
        out << "inline constexpr Tag " << control.name << "{\"" << control.tag << "\"};\n";
    out << "} // namespace card_control\n";
    out << "// The bars that every card's form shares: a press reports the button's position, from 1;\n"
        << "// a bar enables its buttons by their bits.\n";
    for (const SharedBar& bar : shared_bars()) {
        out << "namespace " << bar.name << " {\n";
        int32_t all = 0;
        for (size_t i = 0; i < bar.buttons.size(); ++i)
            out << "inline constexpr int32_t " << lower(bar.buttons[i]) << "_button = " << i + 1 << ";\n";
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            // std::hex stays in force on the stream, so each use is followed by std::dec;
            // otherwise later numbers would come out in hexadecimal without a prefix.
            out << "inline constexpr int32_t " << lower(bar.buttons[i]) << "_bit = 0x" << std::hex << (1 << i)
                << std::dec << ";\n";
            all |= 1 << i;
        }
        out << "inline constexpr int32_t all = 0x" << std::hex << all << std::dec << ";\n} // namespace "
            << bar.name << "\n";
    }
    return out.str() + "\n";
}

std::string tag_literal(const std::string& tag)
{
    // The tag goes between the quotes as it is, without escaping, so it must not hold a quote or a
    // backslash.
    return tag.empty() ? "Tag()" : "Tag(\"" + tag + "\")";
}

// The slot a kept name has; none for a name the compiler places.
const NamedProcedure* kept_slot(std::string_view name)
{
    for (const NamedProcedure& kept : kept_procedure_slots)
        if (kept.name == name)
            return &kept;
    return nullptr;
}

std::string kind_of(bool member_handler)
{
    return member_handler ? "handler" : "form procedure";
}

// Gives names their slots: a kept name its own, any other the lowest slot of
// its kind that neither a kept name nor a slot stated by number holds.
class SlotGiver
{
public:
    // Kept slots are taken from the start, even when this build never uses their names, so that
    // free_slot can't hand one out.
    explicit SlotGiver(Diagnostics& diagnostics) : diagnostics_(diagnostics)
    {
        for (const NamedProcedure& kept : kept_procedure_slots)
            taken(kept.member_handler).insert(kept.slot);
    }

    // A slot stated by number: the names placed after it pass it by.
    void numbered(int slot, bool member_handler) { taken(member_handler).insert(slot); }

    // A slot stated by number must not be one that a name of this build holds.
    void check_numbered(int slot, bool member_handler, Where where) const
    {
        // Slot and kind must both match, as form procedures and handlers are numbered apart:
        // handler 3 and form procedure 3 don't clash. Two windows that state the same number are
        // no error either.
        for (const auto& [name, procedure] : given_)
            if (procedure.slot == slot && procedure.member_handler == member_handler)
                diagnostics_.error(where, kind_of(member_handler) + " " + std::to_string(slot) + " is " +
                                              name + "'s, which the compiler gives");
    }

    // Writes the slot only on success; after an error the caller's value stays as it was. Every
    // later use of a name gets the slot of its first use.
    void named(const std::string& name, bool member_handler, Where where, int& slot)
    {
        // The generated namespace proc_slot declares these two itself, so a constant of either
        // name would not compile there.
        if (name == "count" || name == "named")
            return diagnostics_.error(where, "'" + name + "' is a name of the slots' own header");
        const NamedProcedure* kept = kept_slot(name);
        // A kept name brings its own kind, so using it as the other kind is an error even at its
        // first use. For any other name the first use decides the kind.
        ProcedureSlot first{name, 0, kept ? kept->member_handler : member_handler};
        auto [given, fresh] = given_.try_emplace(name, first);
        ProcedureSlot& procedure = given->second;
        if (procedure.member_handler != member_handler)
            return diagnostics_.error(where, "'" + name + "' names a " + kind_of(procedure.member_handler) +
                                                 ", not a " + kind_of(member_handler));
        if (fresh)
            procedure.slot = kept ? kept->slot : free_slot(member_handler);
        slot = procedure.slot;
    }

    // One past the highest slot that anything holds: the size of the program's table.
    int count() const
    {
        // Starting at -1 makes the count 0 when nothing is held. Both kinds share one size: with
        // form procedures up to 12 and handlers up to 9 the count is 13.
        int highest = -1;
        for (const std::set<int>* taken : {&forms_, &handlers_})
            if (!taken->empty())
                highest = std::max(highest, *taken->rbegin());
        return highest + 1;
    }

    // The names given, in the order of their slots, a slot's form procedure first.
    std::vector<ProcedureSlot> given() const
    {
        std::vector<ProcedureSlot> out;
        for (const auto& [name, procedure] : given_)
            out.push_back(procedure);
        // At equal slots false sorts before true, which puts the form procedure ahead of the
        // handler.
        std::sort(out.begin(), out.end(), [](const ProcedureSlot& a, const ProcedureSlot& b) {
            return std::pair(a.slot, a.member_handler) < std::pair(b.slot, b.member_handler);
        });
        return out;
    }

private:
    std::set<int>& taken(bool member_handler) { return member_handler ? handlers_ : forms_; }

    int free_slot(bool member_handler)
    {
        // Slot 0 is a window's without a procedure; a handler may have it.
        int slot = member_handler ? 0 : 1;
        // With form slots 1, 2 and 4 taken this stops at 3, and the next call gives 5. The slot is
        // marked at once, so that no second name can get it.
        while (taken(member_handler).count(slot))
            ++slot;
        taken(member_handler).insert(slot);
        return slot;
    }

    Diagnostics& diagnostics_;
    // Slots held by kept names, stated numbers and placed names alike. One number may stand in
    // both sets.
    std::set<int> forms_, handlers_;
    // Holds just the names that this build uses; a kept name that is never asked for takes up its
    // slot but does not appear here.
    std::map<std::string, ProcedureSlot> given_;
};

// The record that an archive's card edits: its caption is the card's title for the shell.
const Record* stored_record(const Build& build, const std::string& tag)
{
    // A variant can carry the same tag as the stored record, so it is passed over. The pointer
    // returned belongs to the build.
    for (const auto& record : build.records)
        if (record->tag == tag && !record->variant)
            return record.get();
    return nullptr;
}

// Each built card's handler, made by the card's own source; the shell registers them in the order
// the resources declare them, so that a card declared and not written fails the program's link.
std::string declared_cards(const Build& build)
{
    // Only built cards get a maker: a declaration for a card without a name would have no
    // identifier to write and nothing to link with.
    std::vector<const ArchiveCardSource*> cards;
    if (build.forms)
        for (const ArchiveCardSource& card : build.forms->cards)
            if (!card.name.empty())
                cards.push_back(&card);
    std::ostringstream out;
    out << "class CardHandler;\n// Makes a card's handler once and hands it out.\n"
        << "using CardMaker = CardHandler& (*)();\n\n"
        << "// Each built card's maker, defined in the card's source.\nnamespace declared_card {\n";
    for (const ArchiveCardSource* card : cards)
        out << "extern const CardMaker " << card->name << ";\n";
    out << "} // namespace declared_card\n\n"
        << "struct DeclaredCard\n{\n    Tag archive;\n    std::string_view title;\n"
        << "    const CardMaker* make = nullptr;\n};\n\n"
        << "// In the order the resources declare them.\n"
        << "inline constexpr std::array<DeclaredCard, " << cards.size() << "> declared_cards{{\n";
    for (const ArchiveCardSource* card : cards) {
        const Record* record = stored_record(build, card->archive);
        // The card's own title is used when the archive has no stored record, as when it is known
        // only from the build's archives.
        out << "    {" << tag_literal(card->archive) << ", "
            << cp1252_literal(record ? record->caption : card->title) << ", &declared_card::" << card->name
            << "},\n";
    }
    out << "}};\n\n";
    return out.str();
}

} // namespace

int card_window_number(const ArchiveCardSource& card)
{
    // A list window 1200 gives the card window 11200; without a name the result is 0 whatever the
    // list's number.
    return card.name.empty() ? 0 : card.list_window + card_window_offset;
}

// Must run before resolve_procedure_slots, because the windows and members added here name their
// procedures and get the slots only there. The iterator to the member table stays valid because
// the loop adds to the windows and to a local list, never to the member tables.
void expand_archive_cards(Build& build, Diagnostics& diagnostics)
{
    Forms& forms = forms_of(build);
    if (forms.cards.empty())
        return;
    auto table = std::find_if(forms.members.begin(), forms.members.end(),
                              [](const MemberTableSource& members) { return members.number == 1; });
    // Checked before anything is added, so that a build without member table 1 gets one error and
    // no windows that lack their members.
    if (table == forms.members.end())
        return diagnostics.error(forms.cards.front().where, "the archives' members need the member table");
    std::set<std::string> archives;
    std::vector<MemberSource> members;
    for (const ArchiveCardSource& card : forms.cards) {
        // Errors don't end the loop: the card is still expanded, and the faults of later cards are
        // reported in the same run.
        if (!declares_archive(build, card.archive))
            diagnostics.error(card.where, "unknown archive '" + card.archive + "'");
        if (!archives.insert(card.archive).second)
            diagnostics.error(card.where, "the windows of " + card.archive + " are declared twice");
        forms.windows.push_back(list_window(card));
        if (!card.name.empty())
            forms.windows.push_back(card_window(card));
        if (!card.name.empty())
            for (const FormSource& form : forms.forms)
                if (form.name == card.name)
                    check_shared_bars(form, diagnostics);
        // Both members are added even while the card is not built; only its window waits for a
        // name. The list's member has no handler, the card's shares "card_member" with all the
        // others.
        members.push_back(member(card, card.list_member, list_member_id(card), ""));
        members.push_back(member(card, card.card_member, card_member_id(card), "card_member"));
    }
    // Sorts only the new members, by number; at equal numbers they keep the order of declaration,
    // the list's before the card's. Those already in the table stay ahead of them.
    std::stable_sort(members.begin(), members.end(),
                     [](const MemberSource& a, const MemberSource& b) { return a.number < b.number; });
    table->members.insert(table->members.end(), members.begin(), members.end());
}

// Works in three passes whose order matters: stated numbers are reserved, then names are placed
// around them, then the numbers are checked against the names' slots. Placing names first could
// give one a slot that a later window states by number.
void resolve_procedure_slots(Forms& forms, Diagnostics& diagnostics)
{
    SlotGiver slots(diagnostics);
    auto each_numbered = [&](auto&& act) {
        // The two kinds mark "none" differently: a window's slot 0 means no procedure, while a
        // member's handler may well be 0 and only a negative slot means none.
        for (const WindowSource& window : forms.windows)
            if (window.proc_name.empty() && window.proc_slot)
                act(window.proc_slot, false, window.where);
        for (const MemberTableSource& table : forms.members)
            for (const MemberSource& member : table.members)
                if (member.handler_name.empty() && member.handler_slot >= 0)
                    act(member.handler_slot, true, member.where);
    };
    each_numbered([&](int slot, bool member_handler, Where) { slots.numbered(slot, member_handler); });
    // Windows come before members, so a name that is not kept but used by both counts as a form
    // procedure, and the error is reported at the member.
    for (WindowSource& window : forms.windows)
        if (!window.proc_name.empty())
            slots.named(window.proc_name, false, window.where, window.proc_slot);
    for (MemberTableSource& table : forms.members)
        for (MemberSource& member : table.members)
            if (!member.handler_name.empty())
                slots.named(member.handler_name, true, member.where, member.handler_slot);
    // Names placed in free slots have already passed the stated numbers by, so what this can still
    // find is a number equal to the slot of a kept name that the build uses.
    each_numbered([&](int slot, bool member_handler, Where where) {
        slots.check_numbered(slot, member_handler, where);
    });
    // emit_archive_windows writes these two into the header, so it has to run after this.
    forms.procedures = slots.given();
    forms.procedure_count = slots.count();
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
        CardForm form = card_form(build, card);
        // The values are positional and must follow the field order of the ArchiveWindows struct
        // written further down; a field added to one needs its place in the other. An archive
        // whose tag starts with TB sets the last flag, table.
        rows << "    {" << tag_literal(card.command) << ", " << tag_literal(card.archive) << ", "
             << card.list_member << ", " << card.list_window << ", " << cp1252_literal(card.list_title)
             << ", " << card.card_member << ", " << card_window_number(card) << ", "
             << tag_literal(copy_member_id(card)) << ", {" << form.pages[0] << ", " << form.pages[1] << ", "
             << form.pages[2] << ", " << form.pages[3] << "}, " << (form.rows_scroller ? "true" : "false")
             << ", " << (form.third_page_scroller ? "true" : "false") << ", "
             << (card.archive.starts_with("TB") ? "true" : "false") << "},\n";
    }
    std::ostringstream out;
    out << generated_banner << "// The archives' windows, as their areas declare them.\n#pragma once\n\n"
        << "#include \"platform/core/tag.h\"\n\n#include <array>\n#include <cstdint>\n#include "
           "<string_view>\n\n"
        << "namespace velto {\n\n"
        << "// One archive's windows: the list's and the card's members and window descriptions.\n"
        << "struct ArchiveWindows\n{\n"
        << "    Tag command; // none: opened only from elsewhere\n    Tag archive;\n"
        << "    int32_t list_member = 0;\n    int32_t list_window = 0;\n    std::string_view title;\n"
        << "    int32_t card_member = 0;\n    int32_t card_window = 0; // 0: its card is not built "
           "yet\n"
        << "    Tag copy_member; // none: the list has no Copia\n"
        << "    std::array<int32_t, 4> pages{}; // the grids of the card form's pages FM01..FM04, 0 none\n"
        << "    bool rows_scroller = false;       // VSFM scrolls the rows page\n"
        << "    bool third_page_scroller = false; // VSF2 scrolls page FM03\n"
        << "    bool table = false;               // a configuration table\n};\n\n"
        << "inline constexpr ArchiveWindows archive_windows_table[] = {\n"
        << rows.str() << "    {}, // keeps the table from being empty\n};\n\n"
        << "// The slots of the procedures that the compiler places.\nnamespace proc_slot {\n";
    // Lets the reference below bind to an empty list when the build has no forms, without copying
    // the procedures when it has.
    static const std::vector<ProcedureSlot> none;
    const std::vector<ProcedureSlot>& procedures = build.forms ? build.forms->procedures : none;
    // Each name is written as a C++ identifier, so a procedure name in the resources must be a
    // valid one.
    for (const ProcedureSlot& named : procedures)
        out << "inline constexpr int32_t " << named.name << " = " << named.slot << ";\n";
    out << "// The program's table holds this many slots.\ninline constexpr int32_t count = "
        << (build.forms ? build.forms->procedure_count : 0) << ";\n\n"
        << "// Every name, for the check that the program fills each slot its windows and members name.\n"
        << "struct Named\n{\n    std::string_view name;\n    int32_t slot = 0;\n"
        << "    bool member_handler = false; // else a form procedure\n};\n"
        << "inline constexpr Named named[] = {\n";
    for (const ProcedureSlot& named : procedures)
        out << "    {\"" << named.name << "\", " << named.slot << (named.member_handler ? ", true" : "")
            << "},\n";
    out << "    {}, // keeps the table from being empty\n};\n} // namespace proc_slot\n\n"
        << shared_bar_values() << declared_cards(build) << "} // namespace velto\n";
    return {"resources/archive_windows.h", out.str()};
}

} // namespace velto::rc
