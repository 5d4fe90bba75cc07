#include "app/tables/vat_table_openers.h"

#include "app/shell/window_openers.h"
#include "platform/core/tag.h"

namespace velto {

namespace {

int32_t open_table_list(Tag table)
{
    const ArchiveWindows* windows = archive_windows_of(table);
    return windows ? open_archive_window(windows->list_member, windows->list_window, windows->card_member)
                   : 0;
}

} // namespace

int32_t open_vat_models_list()
{
    return open_table_list(Tag("TBDP"));
}

int32_t open_vat_settlements_list()
{
    return open_table_list(Tag("TBLQ"));
}

int32_t open_vat_summaries_list()
{
    return open_table_list(Tag("TBPI"));
}

int32_t open_vat_bases_list()
{
    return open_table_list(Tag("TBIC"));
}

} // namespace velto
