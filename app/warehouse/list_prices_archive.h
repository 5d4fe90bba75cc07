#pragma once
// The prices of the numbered price lists as an archive of the company's: they
// have no card (the article's "Listini" page edits them), but the manual
// export and import reach them as they reach every archive.

namespace velto {

void register_list_prices_archive();

} // namespace velto
