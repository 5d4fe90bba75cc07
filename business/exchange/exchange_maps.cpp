/*
 * Builds the map between an archive's master form and the forms its records are exchanged in, and
 * loads it. Forms are looked up by tag and variant, reduced to the field paths of their columns,
 * and handed to make_exchange_map in numbered order. An archive with rows contributes its own form
 * and the rows' form in turn for each variant.
 */
#include "business/exchange/exchange_maps.h"

#include "records/archive_catalog.h"

#include <algorithm>

namespace velto::exchange {

namespace {

using Paths = std::vector<std::vector<uint32_t>>;

const ExchangeForm* find_form(Tag archive, int variant)
{
    for (const ExchangeForm& form : exchange_forms())
        if (form.tag == archive && form.variant == variant)
            return &form;
    return nullptr;
}

Paths paths_of(const ExchangeForm* form)
{
    // A form not found gives an empty list rather than an error, so the descriptions after it keep
    // their numbers.
    Paths paths;
    if (!form)
        return paths;
    for (const ExchangeColumn& column : form->columns) {
        FieldPath path = column.path();
        paths.emplace_back(path.begin(), path.end());
    }
    return paths;
}

Tag rows_of(Tag archive)
{
    for (const ArchiveLayout* layout : stored_archives())
        if (layout->tag == archive)
            return layout->rows;
    return Tag();
}

} // namespace

int last_exchange_variant(Tag archive)
{
    // Zero stands both for an archive with variant 0 alone and for one with no form.
    int last = 0;
    for (const ExchangeForm& form : exchange_forms())
        if (form.tag == archive)
            last = std::max(last, form.variant);
    return last;
}

std::span<const FieldDesc> exchange_form_fields(Tag archive, int variant)
{
    const ExchangeForm* form = find_form(archive, variant);
    return form ? form->fields : std::span<const FieldDesc>{};
}

std::optional<std::vector<uint8_t>> archive_exchange_map(Tag archive)
{
    const ExchangeForm* master = find_form(archive, 0);
    if (!master)
        return std::nullopt;
    // The empty entry at 0 makes a description's index its number.
    std::vector<Paths> descriptions(1); // numbers count from 1
    Tag rows = rows_of(archive);
    if (rows == Tag()) {
        descriptions.push_back(paths_of(master));
    } else {
        int last = last_exchange_variant(archive);
        // Once numbered variants exist, variant 0 serves as master alone. With a last variant of
        // 2, descriptions 1 and 2 are the archive and rows of variant 1, and 3 and 4 those of
        // variant 2.
        for (int variant = last == 0 ? 0 : 1; variant <= last; ++variant) {
            descriptions.push_back(paths_of(find_form(archive, variant)));
            descriptions.push_back(paths_of(find_form(rows, variant)));
        }
    }
    return make_exchange_map(paths_of(master), descriptions);
}

Result load_archive_exchange_map(Tag archive, ExchangeMap& map)
{
    std::optional<std::vector<uint8_t>> bytes = archive_exchange_map(archive);
    // Without a master form the caller's map is left untouched.
    if (!bytes)
        return GEN_ERR_NOT_FOUND;
    return RLLoadExchangeMapFromBytes(map, *bytes);
}

} // namespace velto::exchange
