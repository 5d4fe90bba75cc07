#pragma once
// The PC-side PLU table of the open archive: kept in the register interface,
// saved beside the program as "PLU_" and the archive's name, rebuilt from the
// articles when that file is missing, and kept current from the server's log
// of article changes. The PLU jobs of the register run here, each with the
// front end's progress box.

#include "app/cashreg/front_end.h"
#include "platform/files/file_spec.h"

namespace velto::cashreg {

// Why a table file did not load.
enum class PluFileFault : int32_t
{
    none = 0,
    information = 1,
    open = 2,
    read = 3,
    memory = 4,
    inconsistent = 5,
};

// The records of the file in the interface's table: their count, 0 when there is no file.
[[nodiscard]] Result plu_table_load_file(RegisterInterface* reg, const FileSpec& folder, std::string_view name,
                                         PluFileFault* fault);
// The whole table into a new file; a file that cannot be written whole is removed.
[[nodiscard]] Result plu_table_save_file(RegisterInterface* reg, const FileSpec& folder, std::string_view name);

// The table's file of the open archive.
std::string plu_table_file_name();

// A PLU record of an article into the descriptor's record, in its format. From the
// change log, the promotion is not part of the image and no promotional price applies.
[[nodiscard]] Result plu_record_from_article(CashRegisterFrontEnd& front, const Article& article, bool from_log,
                                             PluDescriptor& format, bool skip_category);

// The table from its file, else rebuilt from the articles (and then saved with `save`),
// adding REG_FLAG_PLU_REBUILT to `flags`; its count, or the error already shown.
[[nodiscard]] Result load_plu_table(CashRegisterFrontEnd& front, bool save, uint32_t* flags);
[[nodiscard]] Result rebuild_plu_table(CashRegisterFrontEnd& front);
[[nodiscard]] Result save_plu_table(CashRegisterFrontEnd& front);

// The register's PLU jobs.
[[nodiscard]] Result plu_reset_job(CashRegisterFrontEnd& front);
[[nodiscard]] Result plu_load_job(CashRegisterFrontEnd& front, bool show_errors, ArticleFilter filter);
[[nodiscard]] Result plu_update_job(CashRegisterFrontEnd& front, bool clear_log);
[[nodiscard]] Result plu_log_delete_job(CashRegisterFrontEnd& front);

} // namespace velto::cashreg
