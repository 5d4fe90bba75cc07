#pragma once
// The rows of a framework agreement as its card keeps them, and the row that
// an article proposes when it is typed.

#include "records/agreement_row.h"
#include "records/article.h"
#include "resources/documents/agreements.h"

#include <span>
#include <vector>

namespace velto {

AgreementWorkRow blank_agreement_row();
// A stored row as the card shows it, with its article's other code and description.
AgreementWorkRow agreement_work_row(const AgreementRow& row);
// The rows that name an article, in their order; the server numbers them.
std::vector<AgreementRow> stored_agreement_rows(std::span<const AgreementWorkRow> rows);

// The article's conditions: one of it, its sale price and promotional
// discount, and the purchase side by the company's choice of price source.
void fill_agreement_row_from_article(AgreementWorkRow& row, const Article& article);

} // namespace velto
