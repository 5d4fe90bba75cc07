#pragma once
// The archives' list windows: the form procedure, the row procedure of their
// list, and what the shell asks of them when a company opens and closes.

#include "app/shell/archive_desc.h"
#include "ui/controls/list.h"
#include "ui/forms/form.h"

namespace velto {

int32_t archive_list_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event, Param p1,
                          Param p2);
// Rows of INDX: the header, each record in its columns, header clicks.
int32_t list_row_proc(ArchiveDesc* desc, int32_t message, Param argument, const Rect* rect, ListHandle list);

// The descriptors learn their windows and columns at company open, and give
// their columns back at close.
void install_list_windows();

} // namespace velto
