/*
 * Keeps a card's edit state, the server lock on its record and the read-only marks of its pages in
 * step. Taking or releasing the lock changes the state, then one code is chosen from the state and
 * the user's rights and passed on to the pages. The last code given stays in the descriptor, so a
 * later call with -1 reuses it.
 */
#include "app/cards/card_locks.h"

#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/shell/prompts.h"
#include "app/shell/users.h"
#include "database/clients.h"
#include "database/vdx.h"

#include <cstring>
#include <string>

namespace velto {

namespace {

void show_locked_by(int32_t holder)
{
    std::string name = "n/d";
    if (holder > 0) {
        db::ClientData client{};
        Result found = VDXClientDataFromNum(&client, holder, 1);
        // strnlen stops at the array's size, so a name that fills the field without a terminator
        // is still read within it. A failed look-up shows its result number instead.
        name = failed(found) ? std::to_string(found)
                             : std::string(client.name, strnlen(client.name, sizeof client.name));
    }
    (void)ask_user(Tag("LOCK"), Tag("fmbt"), name);
}

} // namespace

bool may_modify_records(const ArchiveDesc& desc)
{
    return get_user_right(desc.tag, static_cast<int32_t>(Right::modify)) != 0;
}

void lock_card_record(ArchiveDesc& desc, CardView& view, bool want)
{
    if (!want && desc.edit_state == CARD_LOCKED) {
        (void)VDXUnlock(desc.tag, desc.record_id);
        desc.edit_state = CARD_EDITING;
    } else if (want && desc.edit_state == CARD_EDITING) {
        int32_t holder = 0;
        if (succeeded(VDXLockEx(desc.tag, desc.record_id, &holder))) {
            desc.edit_state = CARD_LOCKED;
            (void)send_card_event(desc, CARD_EV_LOCKED);
        } else {
            show_locked_by(holder);
        }
    }
    set_card_lock_message(desc, view, -1);
}

void set_card_lock_message(ArchiveDesc& desc, CardView& view, Result code)
{
    if (code != -1)
        desc.lock_code = code;
    // An unread record outranks a missing lock, and both hide lock_code without changing it.
    Result effective = desc.lock_code;
    if (desc.unread_record)
        effective = msg::card_not_read;
    else if (desc.edit_state == CARD_EDITING)
        effective = may_modify_records(desc) ? msg::card_held_elsewhere : msg::right_missing;
    lock_card_pages(desc, view, effective);
}

void lock_card_pages(ArchiveDesc& desc, CardView& view, Result code)
{
    for (int page = 1; page <= card_pages; ++page) {
        if (!view.has_page(page))
            continue;
        // With code 0 and page1_lock_code 7, page 1 gets 7 and the others 0; a non-zero code goes
        // to page 1 as well.
        bool master_kept = page == 1 && code == 0 && desc.page1_lock_code != 0;
        view.lock_page(page, master_kept ? Result{desc.page1_lock_code} : code);
    }
}

} // namespace velto
