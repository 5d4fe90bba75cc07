#pragma once
// Every record of a key, as a test reads an archive to look at it: a walk
// that fails fails the test, so that a list cut short is never compared.

#include "database/db.h"

#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace velto::testing {

template <db::StoredRecord R>
std::vector<R> stored_records(int32_t key_number, std::span<const unsigned char> from = {})
{
    std::vector<R> out;
    EXPECT_EQ(db::each<R>(key_number, from, [&](const R& record) { out.push_back(record); }), 0)
        << "the walk of " << R::tag.text();
    return out;
}

} // namespace velto::testing
