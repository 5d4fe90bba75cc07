#pragma once
// Articles as tills, scanners and search fields name them: by code, by
// alternative code or by barcode, numeric codes tried as EAN-13 when the
// company asks; their notes; and the lookups around a receipt row from a register.

#include "business/article_codes.h"
#include "business/receipt_rows.h"
#include "records/article.h"

#include <string>
#include <string_view>
#include <vector>

namespace velto {

// 0 when an article answers the code: `article` holds it and `code` becomes
// its own code. Otherwise `code` stays as typed, and the answer is `missing`,
// or the read that failed.
[[nodiscard]] Result find_article_named(business::ArticleCode& code, Article& article, Result missing);

// An associated article stands for its group head, which may itself be
// associated: `article` and `code` become the first head of another kind, and
// the answer is 0. `missing` when a head is missing or the heads go round in a
// circle, or the read that failed.
[[nodiscard]] Result reach_group_head(business::ArticleCode& code, Article& article, Result missing);

// Every article a code may name, into `found`: the one whose own code it is
// first, then those with it as alternative code or barcode, each once. `code`
// is the own code of the article found, `alternative` and `barcode` that
// article's other codes, looked up too unless blank or the same. A failed read
// ends the collecting and is the answer: a choice without the article it could
// not read would pass for the whole one.
[[nodiscard]] Result find_articles_by_alt_codes(std::string_view code, std::string_view alternative,
                                                std::string_view barcode, std::vector<Article>& found);

// The article's notes, at most `max_size` bytes; with `pad` blank-filled to
// whole lines of 40 characters first. -1 when they cannot be read.
[[nodiscard]] Result read_article_notes(std::string& notes, size_t max_size, std::string_view article_code,
                                        bool pad);

// One register row into the receipt being built: the customer and agent are
// checked, and with the in-store codes option the article is found (a weighed
// item's code without its price too). Answers the row's kind, or the failed
// read of the customer, agent or article.
int build_receipt_row(business::ReceiptMode mode, const business::RegisterRow& row,
                      business::ReceiptHeaderWords header, business::Receipt& receipt);

} // namespace velto
