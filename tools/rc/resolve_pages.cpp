// A page's buffer against the record it takes its fields from: each field it
// declares must be, show or go with one of the record's, and agree with it.
#include "model.h"

#include <algorithm>
#include <map>

namespace velto::rc {
namespace {

class PageFields
{
public:
    PageFields(const Build& build, const Symbols& symbols, Diagnostics& diagnostics)
        : build_(build), symbols_(symbols), diagnostics_(diagnostics)
    {}

    // A page's buffer names fields of its record alone and takes them whole; a field it
    // declares under one of the record's tags must be the record's field under it.
    void check(Record& page)
    {
        const Record* from = record_named(page.fields_from);
        if (!from)
            return diagnostics_.error(page.where, "unknown record '" + page.fields_from + "'");
        for (Field& field : page.fields) {
            if (!field.inherits.empty())
                inherit(field, *from);
            else if (!field.shows.empty() || !field.beside.empty())
                check_goes_with(field, *from);
            else if (const Field* stored = field_tagged(*from, field.tag))
                check_agrees(field, *stored, *from);
        }
    }

private:
    const Record* record_named(const std::string& name) const
    {
        for (const auto& record : build_.records)
            if (record->name == name)
                return record.get();
        return nullptr;
    }

    static bool has_tag(const Field& field, const std::string& tag)
    {
        return !tag.empty() && (field.tag == tag ||
                                std::find(field.also.begin(), field.also.end(), tag) != field.also.end() ||
                                std::find(field.element_tags.begin(), field.element_tags.end(), tag) !=
                                    field.element_tags.end());
    }

    // The bytes of a number kept as a whole word; 0 for any other kind.
    static int number_bytes(Kind kind)
    {
        switch (kind) {
        case Kind::i16:
        case Kind::choice:
        case Kind::flags16:
            return 2;
        case Kind::i32:
        case Kind::flags32:
            return 4;
        default:
            return 0;
        }
    }

    // What can agree between a field and the one it shows: a number shows a number no
    // wider than itself, or one part of it under another of its tags; a text shows a
    // number's bytes (a tag's letters) as wide as they are; else the type is the field's.
    static bool can_show(const Field& page, const Field& stored)
    {
        int page_bytes = number_bytes(page.kind), stored_bytes = number_bytes(stored.kind);
        if ((page.kind == Kind::i16 || page.kind == Kind::i32) && stored_bytes)
            return page_bytes >= stored_bytes || !stored.also.empty(); // a part under one of its tags
        if (page.kind == Kind::text && !page.own_code && stored_bytes)
            return page.width == stored_bytes;
        // A choice may show the record's values in words of its own.
        if (page.kind == Kind::choice && stored.kind == Kind::choice)
            return stored.target.empty() || page.target == stored.target;
        return page.kind == stored.kind && page.width == stored.width && page.target == stored.target &&
               page.own_code == stored.own_code;
    }

    // A field that goes with one of the record's stands under one of its tags; one that shows
    // it holds what it shows.
    void check_goes_with(const Field& field, const Record& from)
    {
        const std::string& name = field.shows.empty() ? field.beside : field.shows;
        const Field* stored = from.field(name);
        if (!stored || stored->kind == Kind::spare)
            return diagnostics_.error(field.where, "'" + name + "' is no field of " + from.name);
        if (!has_tag(*stored, field.tag))
            return diagnostics_.error(field.where, "the tag " + (field.tag.empty() ? "(none)" : field.tag) +
                                                       " is none of " + from.name + "." + name + "'s");
        if (!field.shows.empty() && !can_show(field, *stored))
            diagnostics_.error(field.where, "a field of " + type_text(field) + " cannot show " + from.name +
                                                "." + name + ", " + type_text(*stored));
        else if (!field.shows.empty() && field.kind == Kind::choice)
            check_same_entries(field, *stored, from, true);
    }

    void inherit(Field& field, const Record& from)
    {
        const Field* stored = from.field(field.inherits);
        if (!stored || stored->kind == Kind::spare)
            return diagnostics_.error(field.where, "'" + field.inherits + "' is no field of " + from.name);
        field.kind = stored->kind;
        field.width = stored->width;
        field.target = stored->target;
        field.code_key = stored->code_key;
        field.own_code = stored->own_code;
        field.count = stored->count;
        field.tag = stored->tag;
        field.element_tags = stored->element_tags;
        field.entries = stored->entries;
        if (field.caption.empty())
            field.caption = stored->caption;
    }

    static const Field* field_tagged(const Record& record, const std::string& tag)
    {
        if (tag.empty())
            return nullptr;
        for (const Field& field : record.fields)
            if (field.tag == tag)
                return &field;
        return nullptr;
    }

    // A page may show a record's own entries through a list of texts for the user, which
    // may leave out values that are only stored; but two shared lists are two lists.
    static bool same_choices(const Field& page, const Field& stored)
    {
        return page.target.empty() || stored.target.empty() || page.target == stored.target;
    }

    // A page may show a choice of its record's own entries as the number it is (a code
    // that the record names a value of), but not a shared list's.
    static bool shown_as_number(const Field& page, const Field& stored)
    {
        return page.kind == Kind::i16 && stored.kind == Kind::choice && stored.target.empty();
    }

    // The entries a choice offers: its shared list's, or its own.
    const std::vector<Entry>* choices_of(const Field& field) const
    {
        if (field.target.empty())
            return field.entries.empty() ? nullptr : &field.entries;
        auto at = symbols_.lists.find(field.target);
        return at == symbols_.lists.end() ? nullptr : &at->second->entries;
    }

    static std::string entry_text(const Entry& entry)
    {
        return std::to_string(entry.value) + " \"" + entry.text + "\"";
    }

    static const Entry* entry_of(const std::vector<Entry>& entries, int64_t value)
    {
        for (const Entry& entry : entries)
            if (entry.value == value)
                return &entry;
        return nullptr;
    }

    // A page that repeats a record's choice offers what the record keeps, value by value and
    // caption by caption, for two lists that drift apart show one thing and store another. Where
    // the record names a value without a caption, the page's caption is the only one; a value
    // the record does not name is the page's only while the record names some without a caption,
    // as a record that captions every value lists them all. A page that shows the values in its
    // own words says so (`shows`), and still offers every value the record captions.
    void check_same_entries(const Field& field, const Field& stored, const Record& from, bool own_words)
    {
        const std::vector<Entry>* page = choices_of(field);
        const std::vector<Entry>* kept = choices_of(stored);
        if (!page || !kept)
            return;
        auto refuse = [&](const Entry& entry, const std::string& what) {
            diagnostics_.error(field.where,
                               "the choices of " + field.tag + " are not " + from.name + "." + stored.name +
                                   "'s: " + entry_text(entry) + " " + what +
                                   (own_words ? "" : "; name the field alone to take them as they are"));
        };
        bool complete =
            std::none_of(kept->begin(), kept->end(), [](const Entry& e) { return e.text.empty(); });
        for (const Entry& entry : *page) {
            const Entry* same = entry_of(*kept, entry.value);
            if (!same && complete && !own_words)
                return refuse(entry, "is not among them");
            if (same && !own_words && !same->text.empty() && same->text != entry.text)
                return refuse(entry, "is \"" + same->text + "\" there");
        }
        for (const Entry& entry : *kept)
            if (!entry.text.empty() && !entry_of(*page, entry.value))
                return refuse(entry, "is missing");
    }

    void check_agrees(const Field& field, const Field& stored, const Record& from)
    {
        if (shown_as_number(field, stored))
            return;
        if (field.kind == Kind::choice && stored.kind == Kind::choice)
            check_same_entries(field, stored, from, false);
        // A single value under an array's tag is its first element.
        bool same_type =
            field.kind == stored.kind && field.own_code == stored.own_code && field.width == stored.width &&
            (field.count == stored.count || field.count == 1) && field.code_key == stored.code_key &&
            (field.kind == Kind::choice ? same_choices(field, stored) : field.target == stored.target);
        if (!same_type)
            diagnostics_.error(field.where, "the tag " + field.tag + " is " + from.name + "." + stored.name +
                                                "'s, " + type_text(stored) + ", not " + type_text(field) +
                                                ": name the field alone to take it as it is");
    }

    static std::string type_text(const Field& field)
    {
        std::string count = field.count == 1 ? "" : "[" + std::to_string(field.count) + "] ";
        auto with_target = [&](std::string word) {
            return field.target.empty() ? word : word + ":" + field.target;
        };
        switch (field.kind) {
        case Kind::text:
            return count + (field.own_code ? "code " : "text ") + std::to_string(field.width);
        case Kind::decimal:
            return count + "decimal " + std::to_string(field.width);
        case Kind::bytes:
            return count + "bytes " + std::to_string(field.width);
        case Kind::code:
            return count + with_target("code") +
                   (field.code_key == 1 ? "" : " key " + std::to_string(field.code_key));
        case Kind::choice:
            if (!field.target.empty() || field.entries.empty())
                return count + with_target("choice");
            return count + "choice of its own entries";
        case Kind::group:
            return count + field.target;
        default:
            break;
        }
        static const std::map<Kind, std::string> plain = {
            {Kind::i16, "i16"},         {Kind::i32, "i32"},         {Kind::day, "day"},
            {Kind::time, "time"},       {Kind::amount, "amount"},   {Kind::pair, "pair"},
            {Kind::qty, "qty"},         {Kind::percent, "percent"}, {Kind::flags16, "flags16"},
            {Kind::flags32, "flags32"}, {Kind::spare, "spare"}};
        return count + plain.at(field.kind);
    }

    const Build& build_;
    const Symbols& symbols_;
    Diagnostics& diagnostics_;
};

} // namespace

void check_page_fields(Record& page, const Build& build, const Symbols& symbols, Diagnostics& diagnostics)
{
    PageFields(build, symbols, diagnostics).check(page);
}

} // namespace velto::rc
