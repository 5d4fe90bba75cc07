/*
 * Card events reach an archive's handler object through a table keyed by tag. Registration stores
 * the handler and installs one shared procedure for the archive. For each event, that procedure
 * finds the handler by the descriptor's tag and passes the event on. Events with an answer return
 * the handler's result, and the rest go through `notify` and answer 0. Page grids come in
 * separately, through `card_page_operation`, but use the same table.
 */
#include "app/cards/card_handler.h"

#include "app/cards/card_requests.h"
#include "app/cards/card_titles.h"
#include "app/shell/window_openers.h"

#include <map>

namespace velto {

namespace {

std::map<Tag, CardHandler*>& handlers()
{
    // Built on first use, so a registration made during static initialisation of another source
    // file still finds a constructed map. It holds plain pointers and deletes nothing, so a
    // handler must outlive its entry.
    static std::map<Tag, CardHandler*> registered;
    return registered;
}

Result handler_proc(ArchiveDesc& desc, CardEvent event, Param a, Param b)
{
    CardHandler* handler = find_card_handler(desc.tag);
    return handler ? run_card_handler(*handler, desc, event, a, b) : Result{0};
}

Result describe(CardHandler& handler, ArchiveDesc& desc)
{
    // The descriptor is filled first, so `described` sees the finished values and may adjust them.
    // Its result goes back unchanged, which lets a negative one refuse the archive.
    describe_card(desc, handler.full_description());
    return handler.described(desc);
}

// The events that carry nothing back.
void notify(CardHandler& handler, ArchiveDesc& desc, CardEvent event, Param a, Param b)
{
    switch (event) {
    case CARD_EV_CREATE:
        handler.created(desc, b);
        break;
    case CARD_EV_SET_KIND:
        handler.kind_changed(desc, static_cast<int32_t>(a));
        break;
    case CARD_EV_NEW_RECORD:
        handler.new_record(desc, b);
        break;
    case CARD_EV_RECORD_SHOWN:
        handler.record_shown(desc);
        break;
    case CARD_EV_FORM_COLLECTED:
        handler.form_collected(desc);
        break;
    case CARD_EV_KEY:
        handler.key(desc, static_cast<int32_t>(a), static_cast<int32_t>(b));
        break;
    case CARD_EV_MODIFIERS:
        handler.modifiers_changed(desc, static_cast<int32_t>(b));
        break;
    case CARD_EV_PAGES_READY:
        handler.pages_ready(desc);
        break;
    case CARD_EV_CLEAR:
        handler.cleared(desc);
        break;
    case CARD_EV_COMMAND:
        // The control's tag travels in `b` and its value in `a`, the reverse of the method's
        // parameter order.
        handler.command(desc, Tag(static_cast<uint32_t>(b)), static_cast<int32_t>(a));
        break;
    case CARD_EV_CLOSE_WINDOW:
        handler.closing_window(desc);
        break;
    case CARD_EV_CLOSE_ARCHIVE:
        handler.closing_archive(desc);
        break;
    case CARD_EV_NOTES_TITLE:
        // The method takes a reference, so a null parameter drops the event here.
        if (b)
            handler.notes_title(desc, *pointer_of<NotesTitle>(b));
        break;
    case CARD_EV_DUPLICATED:
        handler.duplicated(desc);
        break;
    case CARD_EV_LOCKED:
        handler.locked(desc);
        break;
    case CARD_EV_DIALOG_OK:
        handler.dialog_closed(desc, Tag(static_cast<uint32_t>(b)), true);
        break;
    case CARD_EV_DIALOG_CANCEL:
        handler.dialog_closed(desc, Tag(static_cast<uint32_t>(b)), false);
        break;
    case CARD_EV_BEFORE_SAVE:
        handler.before_save(desc);
        break;
    case CARD_EV_AFTER_SAVE:
        handler.after_save(desc, a != 0);
        break;
    case CARD_EV_AFTER_DELETE:
        handler.after_delete(desc);
        break;
    case CARD_EV_INIT_ROW:
        if (b)
            handler.init_row(desc, pointer_of<unsigned char>(b));
        break;
    case CARD_EV_PAGE_CHANGED:
        handler.page_changed(desc);
        break;
    case CARD_EV_CURRENCY:
        handler.currency_changed(desc, a != 0);
        break;
    default:
        break;
    }
}

} // namespace

CardDescription card_of_archive(Tag archive)
{
    const ArchiveWindows* windows = archive_windows_of(archive);
    // The empty description still carries `ADF_PAGE1`, its default flag.
    if (!windows)
        return {};
    // Flags start at 0 rather than at their default, so the page bits come from the declared pages
    // alone. Notes and row fields keep their defaults, for the handler's own description to fill.
    CardDescription card{.list_member = windows->list_member,
                         .card_member = windows->card_member,
                         .card_window_id = windows->card_window,
                         .copy_form_tag = windows->copy_member,
                         .page_form_ids = windows->pages,
                         .flags = 0};
    // Bits follow the page's position: form ids {12, 0, 7, 0} give `ADF_PAGE1 | ADF_PAGE3`.
    constexpr uint32_t page_flags[card_pages] = {ADF_PAGE1, ADF_PAGE2, ADF_PAGE3, ADF_PAGE4};
    for (size_t page = 0; page < card_pages; ++page)
        if (windows->pages[page] != 0)
            card.flags |= page_flags[page];
    // A card is at least its first page, as a card still to be built is.
    if (card.flags == 0)
        card.flags = ADF_PAGE1;
    if (windows->rows_scroller)
        card.flags |= ADF_FM02_SCROLLER;
    if (windows->third_page_scroller)
        card.flags |= ADF_FM03_SCROLLER;
    if (windows->table)
        card.flags |= ADF_TABLE;
    return card;
}

void describe_card(ArchiveDesc& desc, const CardDescription& description)
{
    // Key, kind and edit state restart here, and the flags are replaced rather than merged, so
    // bits set earlier are lost.
    desc.key_no = 1;
    desc.kind = 1;
    desc.edit_state = CARD_IDLE;
    desc.list_member = description.list_member;
    desc.card_member = description.card_member;
    desc.card_window_id = description.card_window_id;
    desc.copy_form_tag = description.copy_form_tag;
    desc.page_form_ids = description.page_form_ids;
    desc.flags = description.flags;
    desc.notes_code_len = description.notes_code_len;
    desc.notes_code_offset = description.notes_code_offset;
    desc.rows_tag = description.rows_tag;
    desc.paged_row_len = description.paged_row_len;
    desc.paged_row_stride = description.paged_row_stride;
}

void register_card_handler(Tag tag, CardHandler& handler, std::string_view title)
{
    // Stored before the procedure is installed, so an event arriving through it finds its handler.
    // Registering a tag again replaces the earlier pointer.
    handlers()[tag] = &handler;
    register_archive_title(tag, title);
    register_archive_proc(tag, handler_proc);
}

CardHandler* find_card_handler(Tag tag)
{
    // A lookup with `[]` would insert a null entry for an unknown tag.
    auto found = handlers().find(tag);
    return found == handlers().end() ? nullptr : found->second;
}

Result run_card_handler(CardHandler& handler, ArchiveDesc& desc, CardEvent event, Param a, Param b)
{
    switch (event) {
    case CARD_EV_DESCRIBE:
        return describe(handler, desc);
    case CARD_EV_GET_KIND:
        // With `a` at 1 the kind comes from the record; otherwise it is read from the form data in
        // `b`.
        return a == 1 ? handler.kind_of_record(desc) : handler.kind_in_form(desc, b);
    case CARD_EV_FIND_BY_KEY:
        return handler.find_by_key(desc, pointer_of<const uint8_t>(b));
    case CARD_EV_BEFORE_DELETE:
        return handler.before_delete(desc, static_cast<int32_t>(b));
    default:
        notify(handler, desc, event, a, b);
        return 0;
    }
}

Result card_page_operation(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                           int32_t operation)
{
    CardHandler* handler = find_card_handler(desc.tag);
    // The operation number doubles as the cell number: 5 checks cell 5. A handler without its own
    // `check_cell` gets the call in `check_field`, without the cell.
    if (operation >= 1)
        return handler ? handler->check_cell(desc, page, record, field, operation) : Result{0};
    if (operation == 0) {
        // Defaults go in for a new card only, and before `page_preset`, which can therefore build
        // on them or override them.
        if (handler && get_card_state(desc) == card_state_new)
            handler->put_defaults(desc, page, record);
        if (handler)
            handler->page_preset(desc, page, record);
        return 0;
    }
    // A template is no record: it keeps only what new cards start with, code and all may be blank.
    if ((operation == -1 || operation == -2) && desc.template_mode != 0)
        return 0;
    // Without a handler, the check is the one the base class makes by default.
    if (operation == -1 || operation == -2)
        return handler ? handler->final_check(desc, page, record) : check_card_record(desc.tag);
    if (operation == -3 && handler)
        handler->caret_moved(desc, page, record);
    return 0;
}

Result CardHandler::final_check(ArchiveDesc& desc, int, const RecordImage&)
{
    // Page and record are ignored, so each page gets the same check by tag. An override replaces
    // it and must call it to keep it.
    return check_card_record(desc.tag);
}

} // namespace velto
