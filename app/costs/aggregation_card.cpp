// The card of a cost-centre aggregation: its code and description, and its
// members, each a cost centre or another aggregation with a share. An
// aggregation may not contain itself, however deep.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/costs/aggregations.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "database/vdx.h"
#include "records/cost_centre.h"
#include "records/cost_centre_aggregation.h"
#include "records/cost_centre_aggregation_row.h"
#include "resources/costs/aggregations.h"

#include <string>

namespace velto {

namespace {

using Header = AggregationPageBuffer;
using Members = AggregationMembers::Buffer;
using Kind = AggregationMember::Kind;
using tags = AggregationMembers::tags;

constexpr int header_page = 1, members_page = 2;

// What a stored member shows of what it names; a read that failed is told as it happens.
std::string centre_description(std::string_view code)
{
    std::optional<CostCentre> centre = shown_record(CostCentre::by_code, code);
    return centre ? centre->description.str() : std::string();
}

std::string aggregation_description(std::string_view code)
{
    std::optional<CostCentreAggregation> found = shown_record(CostCentreAggregation::by_code, code);
    return found ? found->description.str() : std::string();
}

AggregationMember member_of(const CostCentreAggregationRow& row)
{
    AggregationMember member{};
    RLClearRecord(record_image(member));
    member.kind = static_cast<Kind>(row.kind);
    member.cost_centre_code = row.cost_centre_code;
    member.aggregation_code = row.aggregation_code;
    member.share_percent = row.share_percent;
    member.description.assign_cut(member.kind == Kind::cost_centre
                                      ? centre_description(row.cost_centre_code.view())
                                      : aggregation_description(row.aggregation_code.view()));
    return member;
}

Members members_of(const std::vector<CostCentreAggregationRow>& rows)
{
    Members members{};
    for (AggregationMember& member : members)
        RLClearRecord(record_image(member));
    for (size_t n = 0; n < rows.size() && n < members.size(); ++n)
        members[n] = member_of(rows[n]);
    return members;
}

// The members with a kind and a code, in order.
std::vector<CostCentreAggregationRow> rows_of(const Members& members)
{
    std::vector<CostCentreAggregationRow> rows;
    for (const AggregationMember& member : members) {
        bool named = !member.cost_centre_code.empty() || !member.aggregation_code.empty();
        if (static_cast<int>(member.kind) == 0 || !named)
            continue;
        CostCentreAggregationRow row{};
        RLClearRecord(record_image(row));
        row.row_number = static_cast<int16_t>(rows.size() + 1);
        row.kind = static_cast<CostCentreAggregationRow::Kind>(member.kind);
        row.cost_centre_code = member.cost_centre_code;
        row.aggregation_code = member.aggregation_code;
        row.share_percent = member.share_percent;
        rows.push_back(row);
    }
    return rows;
}

// ---- The members' checks

Result aggregation_typed(AggregationMember& member, std::string_view kept_code)
{
    // An aggregation that cannot be read is refused, not taken for one without the card's.
    Result contained = ca_contains(kept_code, member.aggregation_code.view(), read_stored_aggregation);
    TRY(contained);
    if (contained > 0)
        return msg::aggregation_cycle;
    if (!member.cost_centre_code.empty())
        return msg::aggregation_row_has_centre;
    db::Found<CostCentreAggregation> found =
        find_by_code(CostCentreAggregation::by_code, member.aggregation_code.view());
    TRY(found.error);
    if (found) {
        member.description.assign_cut(found->description.view());
        member.kind = Kind::aggregation;
    }
    return 0;
}

Result centre_typed(AggregationMember& member)
{
    if (!member.aggregation_code.empty())
        return msg::aggregation_row_has_aggregation;
    db::Found<CostCentre> centre = find_by_code(CostCentre::by_code, member.cost_centre_code.view());
    TRY(centre.error);
    if (centre) {
        member.description.assign_cut(centre->description.view());
        member.kind = Kind::cost_centre;
    }
    return 0;
}

Result check_member(AggregationMember& member, Tag field, std::string_view kept_code)
{
    Result result = 0;
    bool code_field = field == tags::aggregation_code || field == tags::cost_centre_code;
    if (field == tags::aggregation_code && !member.aggregation_code.empty())
        result = aggregation_typed(member, kept_code);
    else if (field == tags::cost_centre_code && !member.cost_centre_code.empty())
        result = centre_typed(member);
    else if (code_field && member.aggregation_code.empty() && member.cost_centre_code.empty()) {
        member.description.assign_cut("");
        member.kind = static_cast<Kind>(0);
    }
    if (code_field && succeeded(result) && member.share_percent.is_zero())
        member.share_percent = Percent(10000, 2);
    return result;
}

class AggregationCardHandler : public ArchiveCard<CostCentreAggregation, Header, CostCentreAggregationRow>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(CostCentreAggregation::tag);
        card.paged_row_len = sizeof(AggregationMember);
        return card;
    }
    void new_record(ArchiveDesc& desc, Param) override
    {
        kept_code_.clear();
        lock_card_field(desc, AggregationPage::tags::code, false);
    }
    // The code of a stored aggregation does not change: reports and other aggregations name it.
    void record_shown(ArchiveDesc& desc) override
    {
        load_members(desc);
        lock_card_field(desc, AggregationPage::tags::code, true);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        load_members(desc);
        lock_card_field(desc, AggregationPage::tags::code, false);
    }
    void form_collected(ArchiveDesc& desc) override
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return;
        std::optional<Members> members = read_page<Members>(*view, members_page);
        (void)set_rows(desc, rows_of(members.value_or(Members{})));
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        CostCentreAggregation aggregation = master(desc);
        set_notes_title(title, aggregation.code.view(), aggregation.description.view());
    }

    Result check_field(ArchiveDesc&, int page, const RecordImage& image, Tag field) override
    {
        if (page == header_page && field == AggregationPage::tags::code)
            if (std::optional<Header> header = read_page<Header>(image))
                kept_code_ = header->code.view();
        return 0;
    }
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        if (page != members_page)
            return check_field(desc, page, image, field);
        auto row = static_cast<size_t>((cell - 1) / AggregationMembers::fields_per_row);
        Result result = edit_page<Members>(image, [&](Members& members) {
            return row < members.size() ? check_member(members[row], field, kept_code_) : Result{0};
        });
        if (CardView* view = card_view_of(desc))
            view->redisplay_page(members_page);
        return result;
    }
    void put_defaults(ArchiveDesc&, int page, const RecordImage& image) override
    {
        if (page == header_page)
            (void)edit_page<Header>(image, [](Header& header) {
                header.number = next_number<CostCentreAggregation>();
                return Result{0};
            });
    }

private:
    void load_members(ArchiveDesc& desc)
    {
        kept_code_ = master(desc).code.view();
        CardView* view = card_view_of(desc);
        if (!view)
            return;
        write_page(*view, members_page, members_of(rows(desc)));
        // A copy is saved under a number of its own.
        if (desc.record_id == 0)
            if (std::optional<Header> header = read_page<Header>(*view, header_page)) {
                header->number = next_number<CostCentreAggregation>();
                write_page(*view, header_page, *header);
            }
    }

    std::string kept_code_;
};

} // namespace

const CardMaker declared_card::aggregation_card = made_card<AggregationCardHandler>;

} // namespace velto
