#pragma once
// Inside the list control: its locked record and the steps its calls share.

#include "platform/host/text_draw.h"
#include "ui/controls/list.h"
#include "ui/controls/port_scope.h"

namespace velto::list_detail {

// Locks the list's block for one call; a null handle gives no record.
class Locked
{
public:
    explicit Locked(ListHandle list) : list_(list), lock_(list) {}
    ListRecord* operator->() const { return lock_.get<ListRecord>(); }
    ListRecord& operator*() const { return *lock_.get<ListRecord>(); }
    explicit operator bool() const { return static_cast<bool>(lock_); }
    ListHandle handle() const { return list_; }

private:
    ListHandle list_;
    HandleLock lock_;
};

// The rows' own font, selected while the list draws.
class ListFont
{
public:
    explicit ListFont(const ListRecord& r) { OSPushFont(&saved_, &r.font); }
    ~ListFont() { OSPopFont(&saved_); }
    ListFont(const ListFont&) = delete;
    ListFont& operator=(const ListFont&) = delete;

private:
    SavedFont saved_;
};

int32_t call_proc(const ListRecord& r, ListHandle list, int32_t message, Param argument, const Rect* rect);

// Lays the list out again; true when the first visible row changed.
bool layout(ListRecord& r, const Rect* rect, int32_t visible_rows);
void rebuild_horizontal_bar(ListRecord& r);
void set_row_count(ListRecord& r, int32_t count);
int32_t vertical_position(const ListRecord& r);
int32_t horizontal_position(const ListRecord& r);
// A page of each bar: the rows in sight, the pixels across them.
int32_t vertical_page(const ListRecord& r);
int32_t horizontal_page(const ListRecord& r);

// The last row drawn: the last visible one, or the one below it when it shows in part.
int32_t last_drawn_row(const ListRecord& r);
Rect row_rect(const ListRecord& r, int32_t row);
void redraw(ListRecord& r, ListHandle list, DrawObject region);
void draw_row(ListRecord& r, ListHandle list, int32_t row, bool selected);
void highlight(ListRecord& r, ListHandle list, bool on);

// Scrolls to a first row and a horizontal offset, redrawing what changed.
void LSScrollTo(ListRecord& r, ListHandle list, int32_t first, int32_t offset);
void reveal(ListRecord& r, ListHandle list, int32_t row);

} // namespace velto::list_detail
