#include "ui/forms/members.h"

#include "platform/shell/window_ops.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velto {
namespace {

struct Members
{
    FormProcTable procs;
    ItemHandler item_handler = nullptr;
    std::vector<MemberClass> classes;
    SlotTree<Member> tree;
};

Members members;

constexpr int32_t stop_bits = 0x0FFFFFFF;

// A removed member keeps its old record in the free slot: nothing may call it.
bool in_tree(int32_t member)
{
    return UTTreeCheckSlot(members.tree, member);
}

bool stops(int32_t answer)
{
    return (answer & stop_bits) != 0;
}

int32_t number_of(int32_t message)
{
    return message & member_message_bits;
}

bool broadcast(int32_t number)
{
    return number == MEMBER_MSG_INIT || number == MEMBER_MSG_CLOSE || number == MEMBER_MSG_CLOSE_QUERY ||
           number == MEMBER_MSG_BROADCAST;
}

// Closing and its query reach the children before the member itself.
bool children_first(int32_t number)
{
    return number == MEMBER_MSG_CLOSE || number == MEMBER_MSG_CLOSE_QUERY;
}

const ProcSlot* proc_slot(int32_t offset)
{
    if (offset < 0 || offset % proc_slot_bytes != 0)
        return nullptr;
    auto index = static_cast<size_t>(offset / proc_slot_bytes);
    return index < members.procs.size() ? &members.procs[index] : nullptr;
}

int32_t FMInsertMember(int32_t parent, Member member)
{
    member.id = FMUniqueMemberId(member.id);
    if (!member.id)
        return GEN_ERR_ID_IN_USE;
    FMResolveMemberHandler(member);
    return UTTreeInsert(members.tree, parent, insert_last, member);
}

Member from_stored(const StoredMember& stored)
{
    Member member;
    member.links = {stored.first_child, stored.parent, stored.next, stored.previous};
    member.id = stored.id;
    member.user = stored.user;
    member.member_class = stored.member_class;
    member.flags = stored.flags;
    member.handler_offset = stored.handler_offset;
    member.extra = stored.extra;
    return member;
}

FormProc resolved_proc(WindowDesc& desc)
{
    if (desc.flags & desc_proc_is_offset) {
        desc.proc = FMResolveProcOffset(desc.proc_offset);
        desc.flags &= ~desc_proc_is_offset;
    }
    return desc.proc;
}

bool take_desc(Param p1, Param p2, WindowDesc* desc)
{
    if (p1 & open_with_desc) {
        if (!p2)
            return false;
        *desc = *pointer_of<const WindowDesc>(p2);
        return true;
    }
    return FMLoadWindowDesc(static_cast<int32_t>(p2), desc) >= 0;
}

WindowId create_member_window(int32_t number, const WindowDesc& desc)
{
    int64_t colour = 0;
    const int64_t* back = nullptr;
    if (desc.background >= 0) {
        colour = std_color(desc.background);
        back = &colour;
    }
    host::Rect rect{desc.rect.left, desc.rect.top, desc.rect.right, desc.rect.bottom};
    return OSCreateWindowWithBackColor(rect, desc.title, desc.attributes, desc.tag, FMMemberWindowHandler, 0,
                                       number, no_window, back);
}

// A close that the open itself asked for (a form that refuses to run) goes through the tree.
void close_if_asked(int32_t number, FormRecord* form)
{
    if (!form_alive(form) || form->close_request == 0)
        return;
    if (FMSendMemberMessage(number, MEMBER_MSG_CLOSE, 0, form->close_request) != 0 && form_alive(form))
        form->close_request = 0;
}

bool FMOpenMemberForm(int32_t number, WindowId window, int32_t template_id, FormProc proc)
{
    if (template_id == 0) {
        (void)SHSetWindowSlot(window, slot_handler, param_of(&FMMemberWindowHandler));
        return true;
    }
    FormRecord* form = FMCreateForm(FMLoadFormTemplate(template_id), window, nullptr, create_unopened,
                                    members.item_handler, proc, number);
    if (!form)
        return false;
    (void)SHSetWindowSlot(window, slot_handler, param_of(&FMMemberFormHandler));
    (void)SHSetWindowSlot(window, slot_context, number);
    FMGetMember(number)->form = form;
    (void)FMSendItemMessage(window, form, 0, WLayout, 0, 0);
    if (form_alive(form))
        (void)FMSendItemMessage(window, form, 0, WOpen, 0, 0);
    close_if_asked(number, form);
    return true;
}

int32_t open_member(int32_t number, Param p1, Param p2)
{
    if (WindowId window = FMGetMember(number)->window; window != no_window) {
        SHSelectWindow(window);
        return 0;
    }
    WindowDesc desc;
    if (!take_desc(p1, p2, &desc))
        return 0;
    FormProc proc = resolved_proc(desc);
    WindowId window = create_member_window(number, desc);
    if (window == no_window)
        return 0;
    FMGetMember(number)->window = window;
    FMGetMember(number)->form = nullptr;
    if (!FMOpenMemberForm(number, window, desc.template_id, proc)) {
        FMGetMember(number)->window = no_window;
        OSDisposeWindow(window);
        return 0;
    }
    // The open may have closed it again.
    if (UTTreeCheckSlot(members.tree, number) && FMGetMember(number)->window == window)
        FMGetMember(number)->flags |= MEMBER_OPEN;
    return 0;
}

int32_t close_member(int32_t number, Param p2)
{
    Member* member = FMGetMember(number);
    if (member->window != no_window && form_alive(member->form) && member->form->callback) {
        FormRecord* form = member->form;
        if (int32_t refused =
                form->callback(member->window, form, nullptr, Tag(), form_event_member_closing, 0, p2))
            return refused;
        member = FMGetMember(number);
    }
    WindowId window = std::exchange(member->window, no_window);
    FormRecord* form = std::exchange(member->form, nullptr);
    member->flags &= ~MEMBER_OPEN;
    bool temporary = member->flags & MEMBER_TEMPORARY;
    if (window != no_window)
        FMDisposeForm(window, form);
    if (temporary)
        FMRemoveMember(number);
    return 0;
}

int32_t move_member(int32_t number, Param p1, Param p2)
{
    Member* member = FMGetMember(number);
    const auto* place = pointer_of<const MemberPlacement>(p2);
    if (member->window == no_window || !place)
        return 0;
    OSMoveWindow(member->window, place->left, place->top, place->width, place->height, move_repaint);
    member = FMGetMember(number);
    Rect client = client_area(member->window);
    if (form_alive(member->form))
        (void)FMSendItemMessage(member->window, member->form, 0, WResize, p1 | 1, param_of(&client));
    return 0;
}

// After an event of a member's form window: its modified mark, and a close the event asked for.
int32_t after_member_event(int32_t number, FormRecord* form, int16_t close_before, int32_t answer)
{
    if (!form_alive(form) || !UTTreeCheckSlot(members.tree, number))
        return answer;
    if (form->modified != 0)
        FMGetMember(number)->flags |= MEMBER_MODIFIED;
    if (close_before == 0 && form->close_request != 0) {
        int16_t word = form->close_request;
        answer = FMSendMemberMessage(number, MEMBER_MSG_CLOSE, word, word);
        if (answer != 0 && form_alive(form))
            form->close_request = 0;
    }
    return answer;
}

} // namespace

SlotTree<Member>& member_tree()
{
    return members.tree;
}

Result FMInitMembers(FormProcTable table)
{
    members = Members{};
    members.procs = table;
    members.classes = {{Tag("____"), 0, FMNullMemberClass}, {Tag("WBBM"), 0x40000000, FMWindowMemberClass}};
    UTTreeInit(members.tree, nullptr);
    Member root;
    root.id = Tag("APPL");
    root.member_class = -1;
    (void)UTTreeAddRoot(members.tree, root);
    return 0;
}

Result FMLoadMembers(int32_t resource_id)
{
    std::span<const uint8_t> bytes = program_resource_bytes(member_table_type, resource_id);
    if (bytes.empty())
        return GEN_ERR_DAMAGED;
    std::optional<StoredMemberTable> stored = parse_member_table(bytes);
    if (!stored)
        return GEN_ERR_BAD_PARAM;
    std::vector<Member> records;
    for (const StoredMember& each : stored->members)
        records.push_back(from_stored(each));
    UTTreeLoad(members.tree, std::move(records), stored->free_count, stored->first_top, stored->free_head);
    for (Member& member : members.tree.records)
        if (member.links.parent != free_slot)
            FMResolveMemberHandler(member);
    return 0;
}

int32_t FMRegisterMemberClass(Tag tag, uint32_t flags, MemberHandler handler, int32_t offset)
{
    if (flags & class_handler_offset)
        handler = resolve_member_offset(offset);
    members.classes.push_back({tag, flags, handler});
    return static_cast<int32_t>(members.classes.size());
}

int32_t FMAddMember(int32_t parent, Tag id, Param user, int32_t member_class, uint32_t flags,
                    MemberHandler handler, Param extra)
{
    Member member;
    member.id = id;
    member.user = user;
    member.member_class = member_class;
    member.flags = flags;
    member.handler = handler;
    member.extra = extra;
    return FMInsertMember(parent, member);
}

int32_t FMCloneMember(int32_t source, int32_t parent, Tag id, Param extra)
{
    const Member* from = FMGetMember(source);
    if (!from)
        return GEN_ERR_NOT_FOUND;
    return FMAddMember(parent, id, from->user, from->member_class, from->flags & ~MEMBER_OPEN, from->handler,
                       extra);
}

void FMRemoveMember(int32_t member)
{
    UTTreeRemove(members.tree, member);
}

Member* FMGetMember(int32_t member)
{
    return UTTreeRecord(members.tree, member);
}

void FMForEachMember(MemberVisitor visit, Param context)
{
    Member* record = nullptr;
    int32_t ordinal = 0;
    for (int32_t slot = UTTreeNextUsed(members.tree, 0, &record); slot > 0;
         slot = UTTreeNextUsed(members.tree, slot, &record))
        visit(++ordinal, *record, context);
}

uint32_t FMTestMemberFlags(int32_t member, uint32_t mask)
{
    return in_tree(member) ? FMGetMember(member)->flags & mask : 0;
}

MemberHandler FMSetMemberHandler(int32_t member, MemberHandler handler)
{
    return in_tree(member) ? std::exchange(FMGetMember(member)->handler, handler) : nullptr;
}

ItemHandler FMSetMemberItemHandler(ItemHandler handler)
{
    return std::exchange(members.item_handler, handler);
}

int32_t FMCallMemberHandler(int32_t member, int32_t message, Param p1, Param p2)
{
    if (!in_tree(member))
        return 0;
    MemberHandler handler = FMGetMember(member)->handler;
    return handler ? handler(member, message, p1, p2) : 0;
}

int32_t FMCallMemberClass(int32_t member, int32_t message, Param p1, Param p2)
{
    if (!in_tree(member))
        return 0;
    int32_t number = FMGetMember(member)->member_class;
    if (number <= 0 || static_cast<size_t>(number) > members.classes.size())
        return 0;
    MemberHandler handler = members.classes[static_cast<size_t>(number - 1)].handler;
    return handler ? handler(member, message, p1, p2) : 0;
}

int32_t FMSendMemberMessage(int32_t member, int32_t message, Param p1, Param p2)
{
    int32_t number = number_of(message);
    int32_t answer = 0;
    if (!children_first(number)) {
        answer = FMCallMemberHandler(member, message, p1, p2);
        if (stops(answer))
            return answer;
    }
    if (broadcast(number) && UTTreeCheckSlot(members.tree, member)) {
        answer = FMSendToChildMembers(member, message, p1, p2);
        if (stops(answer))
            return answer;
    }
    if (children_first(number) && UTTreeCheckSlot(members.tree, member))
        answer = FMCallMemberHandler(member, message, p1, p2);
    return answer;
}

int32_t FMSendToChildMembers(int32_t member, int32_t message, Param p1, Param p2)
{
    int32_t answer = 0;
    if (member != 0 && !in_tree(member))
        return answer;
    for (int32_t child = UTTreeFirstChild(members.tree, member); child > 0;) {
        // A child may leave the tree as it closes: take its sibling first.
        int32_t next = UTTreeNextSibling(members.tree, child);
        if (UTTreeFirstChild(members.tree, child)) {
            if (number_of(message) == MEMBER_MSG_CLOSE)
                p2 = 0;
            answer = FMSendMemberMessage(child, message, p1, p2);
        } else {
            answer = FMCallMemberHandler(child, message, p1, p2);
        }
        if (stops(answer))
            return answer;
        if (next && !UTTreeCheckSlot(members.tree, next))
            break;
        child = next;
    }
    return answer;
}

Tag FMUniqueMemberId(Tag id)
{
    if (id.value & 0xFF)
        return id;
    uint32_t mask = (id.value & 0xFFFF) ? 0xFF : (id.value & 0xFFFFFF) ? 0xFFFF : 0xFFFFFF;
    std::unordered_set<uint32_t> used;
    for (const Member& member : members.tree.records)
        if (member.links.parent != free_slot)
            used.insert(member.id.value);
    for (uint32_t n = 1; n <= mask; ++n)
        if (!used.contains(id.value | n))
            return Tag(id.value | n);
    return Tag();
}

FormProc FMResolveProcOffset(int32_t offset)
{
    const ProcSlot* slot = proc_slot(offset);
    return slot ? slot->form : nullptr;
}

MemberHandler resolve_member_offset(int32_t offset)
{
    const ProcSlot* slot = proc_slot(offset);
    return slot ? slot->member : nullptr;
}

void FMResolveMemberHandler(Member& member)
{
    if (member.flags & MEMBER_HANDLER_OFFSET) {
        member.handler = resolve_member_offset(member.handler_offset);
        member.flags &= ~MEMBER_HANDLER_OFFSET;
    }
    int32_t number = member.member_class;
    if (!member.handler && number > 0 && static_cast<size_t>(number) <= members.classes.size())
        member.handler = members.classes[static_cast<size_t>(number - 1)].handler;
}

int32_t FMNullMemberClass(int32_t, int32_t, Param, Param)
{
    return 0;
}

int32_t FMWindowMemberClass(int32_t member, int32_t message, Param p1, Param p2)
{
    switch (number_of(message)) {
    case MEMBER_MSG_OPEN:
        return open_member(member, p1, p2);
    case MEMBER_MSG_CLOSE:
        return close_member(member, p2);
    case MEMBER_MSG_TO_FRONT:
        if (WindowId window = FMGetMember(member)->window; window != no_window)
            SHSelectWindow(window);
        return 0;
    case MEMBER_MSG_MOVE:
        return move_member(member, p1, p2);
    default:
        return 0;
    }
}

int32_t FMMemberFormHandler(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2)
{
    FormRecord* form = FMWindowForm(window);
    if (!form)
        return 0;
    auto number = static_cast<int32_t>(info.context);
    int16_t close_before = form->close_request;
    int32_t answer = 0;
    if (event == window_event_close) {
        answer = FMFormWindowHandler(window, info, event, 1, p2);
        if (answer != 0)
            return answer;
        if (form_alive(form))
            form->close_request = -1;
    } else if (event == MEMBER_MSG_CLOSE) {
        return 0;
    } else {
        answer = FMFormWindowHandler(window, info, event, p1, p2);
    }
    return after_member_event(number, form, close_before, answer);
}

// A member window without a form: closing it closes the member too.
int32_t FMMemberWindowHandler(WindowId window, const WindowInfo& info, int32_t event, Param, Param)
{
    auto number = static_cast<int32_t>(info.context);
    Member* member = UTTreeCheckSlot(members.tree, number) ? FMGetMember(number) : nullptr;
    switch (event) {
    case window_event_close:
        if (member && member->window == window) {
            member->window = no_window;
            member->flags &= ~MEMBER_OPEN;
        }
        OSDisposeWindow(window);
        return 0;
    case 8:
        return OSIgnoreWindowEvent();
    case MEMBER_MSG_CLOSE:
        if (member) {
            member->window = no_window;
            member->form = nullptr;
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace velto
