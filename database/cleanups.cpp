#include "database/cleanups.h"

#include "database/cards.h"
#include "database/db.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "records/customer_supplier.h"
#include "records/delivery_terms.h"
#include "records/job.h"
#include "records/stock_movement.h"

#include <functional>
#include <vector>

namespace velto::db {

namespace {

// Whether `code` is blank or a key 1 of `target` (every code table's key 1 is its code).
template <size_t N>
Result named(Tag target, const FixedText<N>& code)
{
    if (code.empty())
        return 1;
    return VDXKeyExists(target, 1, code.stored().data(), static_cast<int32_t>(N));
}

// A plain write does not ask whose the record is: the movements are locked as a
// card is, so that one open at another workstation stops the clean-up.
class HeldMovements
{
public:
    HeldMovements() = default;
    HeldMovements(const HeldMovements&) = delete;
    HeldMovements& operator=(const HeldMovements&) = delete;
    ~HeldMovements()
    {
        for (int32_t id : ids_)
            (void)VDXUnlock(StockMovement::tag, id);
    }
    Result hold(int32_t id)
    {
        TRY(VDXLock(StockMovement::tag, id));
        ids_.push_back(id);
        return 0;
    }

private:
    std::vector<int32_t> ids_;
};

// 1 when the movement was changed, 0 when it stays, below 0 a failure.
using Mend = std::function<Result(StockMovement&)>;

Result mend_stock_movements(const Mend& mend)
{
    // All read before the checks and writes, so that no scan stays open under them.
    std::vector<StockMovement> movements;
    {
        Scan<StockMovement> scan(1);
        for (const StockMovement& movement : scan.records())
            movements.push_back(movement);
        TRY(scan.error());
    }
    std::vector<StockMovement> changed;
    for (StockMovement& movement : movements) {
        Result mended = mend(movement);
        TRY(mended);
        if (mended > 0)
            changed.push_back(movement);
    }
    if (changed.empty())
        return 0;
    Transaction transaction;
    TRY(transaction.status());
    HeldMovements held;
    for (StockMovement& movement : changed) {
        TRY(held.hold(movement.header.id));
        TRY(put(movement, movement.header.id));
    }
    TRY(transaction.commit());
    return static_cast<Result>(changed.size());
}

using CostCentreCard = CardOf<CostCentreMovement, CostCentreMovementRow>;

// 1 when a row's job was cleared.
Result mend_jobs(CostCentreCard& card)
{
    Result mended = 0;
    for (CostCentreMovementRow& row : card.rows) {
        Result known = named(Job::tag, row.job_code);
        if (failed(known))
            return known;
        if (known == 0) {
            row.job_code.clear();
            mended = 1;
        }
    }
    return mended;
}

} // namespace

Result clean_cost_centre_jobs()
{
    std::vector<int32_t> ids;
    {
        Scan<CostCentreMovement> scan(1);
        for (const CostCentreMovement& movement : scan.records())
            ids.push_back(movement.header.id);
        TRY(scan.error());
    }
    std::vector<std::pair<int32_t, CostCentreCard>> changed;
    for (int32_t id : ids) {
        FoundCard<CostCentreMovement, CostCentreMovementRow> found =
            read_card<CostCentreMovement, CostCentreMovementRow>(id);
        TRY(found.error);
        if (!found)
            continue; // gone since the scan
        Result mended = mend_jobs(*found.card);
        TRY(mended);
        if (mended > 0)
            changed.emplace_back(id, std::move(*found.card));
    }
    if (changed.empty())
        return 0;
    Transaction transaction;
    TRY(transaction.status());
    for (auto& [id, card] : changed)
        TRY(update_card(card, id));
    TRY(transaction.commit());
    return static_cast<Result>(changed.size());
}

Result clean_stock_destinations()
{
    return mend_stock_movements([](StockMovement& movement) -> Result {
        Result known = named(CustomerSupplier::tag, movement.destination_code);
        if (failed(known))
            return known;
        if (known > 0 || movement.destination_code == movement.party_code)
            return 0;
        movement.destination_code = movement.party_code;
        return 1;
    });
}

Result clean_stock_delivery_terms()
{
    return mend_stock_movements([](StockMovement& movement) -> Result {
        Result known = named(DeliveryTerms::tag, movement.delivery_terms_code);
        if (failed(known))
            return known;
        if (known > 0)
            return 0;
        movement.delivery_terms_code.clear();
        return 1;
    });
}

} // namespace velto::db
