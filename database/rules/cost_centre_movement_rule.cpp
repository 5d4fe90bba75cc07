// Each row of a movement carries the movement's registration date, by which
// the reports read a centre's or an account's rows of a period.

#include "database/rules/cost_centre_movement_rule.h"

#include "database/rules/typed_store.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"

namespace velto::db {

namespace {

class CostCentreMovementRule final : public Rule
{
public:
    Result before_write(RuleStore&, Card& card, const Card*) override
    {
        DayNumber date = record_of<CostCentreMovement>(card.master).registration_date;
        for (Bytes& bytes : card.rows) {
            CostCentreMovementRow row = record_of<CostCentreMovementRow>(bytes);
            row.registration_date = date;
            bytes = bytes_of_record(row);
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<Rule> cost_centre_movement_rule()
{
    return std::make_unique<CostCentreMovementRule>();
}

} // namespace velto::db
