#pragma once
// The member tree: the program's registry of the things that own windows.
// A member is a numbered node with an id, a handler and a class; the root is
// 'APPL'. Window members (class 'WBBM') open their window from a window
// description and their form from a form template, and route the window's
// close back through the tree.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form.h"
#include "ui/forms/slot_tree.h"

#include <cstdint>
#include <span>

namespace velto {

struct WindowDesc;

using MemberHandler = int32_t (*)(int32_t member, int32_t message, Param p1, Param p2);

// One slot of the application's procedure table: stored resources name a
// slot by its byte offset, four bytes a slot.
struct ProcSlot
{
    MemberHandler member = nullptr;
    FormProc form = nullptr;
};
using FormProcTable = std::span<const ProcSlot>;
inline constexpr int32_t proc_slot_bytes = 4;

enum MemberFlags : uint32_t
{
    MEMBER_HANDLER_OFFSET = 0x1,
    MEMBER_TEMPORARY = 0x10000000,
    MEMBER_OPEN = 0x20000000,
    MEMBER_MODIFIED = 0x80000000,
};

enum MemberMessage : int32_t
{
    MEMBER_MSG_INIT = 32,
    MEMBER_MSG_OPEN = 35,
    MEMBER_MSG_CLOSE = 36,
    MEMBER_MSG_TO_FRONT = 39,
    MEMBER_MSG_MOVE = 62,
    MEMBER_MSG_CLOSE_QUERY = 70,
    MEMBER_MSG_BROADCAST = 503,
};
// A message's number; the bits above it say how the tree passes it on.
inline constexpr int32_t member_message_bits = 0xFFF;

// Open's p1: p2 is a WindowDesc pointer, else a window description's number.
inline constexpr Param open_with_desc = 0x2;
// Close's p2 when the user closed the window.
inline constexpr Param closed_by_user = -1;

inline constexpr int32_t null_member_class = 1;
inline constexpr int32_t window_member_class = 2;
inline constexpr uint32_t class_handler_offset = 0x1;

struct Member
{
    TreeLinks links;
    Tag id;
    Param user = 0;
    int32_t member_class = 0; // from 1; -1 none
    uint32_t flags = 0;
    MemberHandler handler = nullptr;
    int32_t handler_offset = 0; // while MEMBER_HANDLER_OFFSET is set
    Param extra = 0;
    WindowId window = no_window;
    FormRecord* form = nullptr;
};

struct MemberClass
{
    Tag tag;
    uint32_t flags = 0;
    MemberHandler handler = nullptr;
};

// The value {left, top, width, height} that MEMBER_MSG_MOVE's p2 points to.
struct MemberPlacement
{
    int32_t left = 0, top = 0, width = 0, height = 0;
};

Result FMInitMembers(FormProcTable table);
Result FMLoadMembers(int32_t resource_id);
// With class_handler_offset the handler is the table slot at `offset`.
int32_t FMRegisterMemberClass(Tag tag, uint32_t flags, MemberHandler handler, int32_t offset = 0);
int32_t FMAddMember(int32_t parent, Tag id, Param user, int32_t member_class, uint32_t flags,
                    MemberHandler handler, Param extra);
int32_t FMCloneMember(int32_t source, int32_t parent, Tag id, Param extra);
void FMRemoveMember(int32_t member);
// Valid until the tree changes.
Member* FMGetMember(int32_t member);
using MemberVisitor = void (*)(int32_t ordinal, Member& member, Param context);
void FMForEachMember(MemberVisitor visit, Param context);
uint32_t FMTestMemberFlags(int32_t member, uint32_t mask);
MemberHandler FMSetMemberHandler(int32_t member, MemberHandler handler);
ItemHandler FMSetMemberItemHandler(ItemHandler handler);

int32_t FMSendMemberMessage(int32_t member, int32_t message, Param p1, Param p2);
int32_t FMSendToChildMembers(int32_t member, int32_t message, Param p1, Param p2);
int32_t FMCallMemberHandler(int32_t member, int32_t message, Param p1, Param p2);
int32_t FMCallMemberClass(int32_t member, int32_t message, Param p1, Param p2);
Tag FMUniqueMemberId(Tag id);
void FMResolveMemberHandler(Member& member);
FormProc FMResolveProcOffset(int32_t offset);
MemberHandler resolve_member_offset(int32_t offset);

int32_t FMNullMemberClass(int32_t member, int32_t message, Param p1, Param p2);
int32_t FMWindowMemberClass(int32_t member, int32_t message, Param p1, Param p2);
int32_t FMMemberFormHandler(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2);
int32_t FMMemberWindowHandler(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2);

// The member tree itself, for checks.
SlotTree<Member>& member_tree();

} // namespace velto
