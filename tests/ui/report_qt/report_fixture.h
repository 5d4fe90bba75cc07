#pragma once
// A compiled list of movements printed through the engine, to a PDF file by
// the system printer device or to text by a small character device that
// writes what the engine hands it, pages ended by form feeds.

#include "platform/core/text.h"
#include "platform/shell/resources.h"
#include "reports.h"
#include "resources/test_resources.h"
#include "storage/layout/record.h"
#include "ui/report/draw.h"
#include "ui/report/job.h"
#include "ui/report/text_render.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto::testing {

inline int32_t id_of(Tag tag)
{
    return static_cast<int32_t>(tag.value);
}

// What the text device wrote: characters as they are, controls as <n>.
inline std::string& text_output(ReportJob& job)
{
    return *std::any_cast<std::string>(&job.device_state);
}

inline Result text_device(ReportJob& job, DeviceOp op, Param argument)
{
    switch (op) {
    case RPDEV_START:
        job.device_state = std::string();
        job.flags |= job_character_device;
        job.text = {cursor_form_feed, 1, 1, 0, &job};
        job.page = {};
        return 0;
    case RPDEV_SET_LAYOUT: {
        const auto& layout = *reinterpret_cast<const ReportLayout*>(argument);
        job.page = {0, 0, job.text_columns, layout.page_lines > 0 ? layout.page_lines : job.text_lines};
        job.body = job.page;
        return 0;
    }
    case RPDEV_PUT_CHAR:
        text_output(job).push_back(static_cast<char>(job.text.value));
        return 0;
    case RPDEV_PUT_CONTROL:
        text_output(job) += "<" + std::to_string(job.text.value) + ">";
        return 0;
    case RPDEV_END_PAGE:
        return RPTextEndPage(job.text);
    default:
        return 0;
    }
}

struct Row
{
    int day = 1;
    std::string description; // UTF-8
    int64_t cents = 0;
};

inline std::vector<Row> movements(int count)
{
    std::vector<Row> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({1 + i % 28, "Caffè al bar della città, n. " + std::to_string(i),
                        (i % 7 == 0 ? -1 : 1) * (i * 12345 % 250000 + 7)});
    return rows;
}

// "1.234,56" as the report prints money.
inline std::string italian_amount(int64_t cents)
{
    std::string digits = std::to_string(cents < 0 ? -cents : cents);
    digits.insert(0, std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0'));
    std::string whole = digits.substr(0, digits.size() - 2), out;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i && (whole.size() - i) % 3 == 0)
            out += '.';
        out += whole[i];
    }
    return (cents < 0 ? "-" : "") + out + "," + digits.substr(digits.size() - 2);
}

// Prints the rows, the totals and each page's footer; the results of printing each row.
inline std::vector<Result> print_movements(ReportJob& job, ReportLayout& layout, const std::vector<Row>& rows)
{
    std::vector<Result> results;
    EXPECT_EQ(RPSetJobLayout(job, &layout), 0);
    RecordImage heading;
    EXPECT_EQ(RPGetSectionRecord(job, id_of(MovementList::sections::heading), &heading), 0);
    MovementList::Heading firm;
    firm.firm.assign_cut("Bottega Fratelli Bianchi S.n.c.");
    std::memcpy(heading.data, &firm, sizeof firm);
    EXPECT_EQ(RPBeginPage(job), 0);
    for (const Row& row : rows) {
        RecordImage record;
        EXPECT_EQ(RPClearSectionRecord(job, body_section, &record), 0);
        Movement m;
        m.day = *DayNumber::from_date(row.day, 12, 2026);
        m.description.assign_cut(utf8_to_cp1252(row.description));
        m.amount = Amount(row.cents, 2);
        std::memcpy(record.data, &m, sizeof m);
        results.push_back(RPPrintSection(job, body_section, 0));
    }
    (void)RPPrintSection(job, id_of(MovementList::sections::totals), 0);
    (void)RPFinishPage(job, 0, 0);
    EXPECT_EQ(RPEndPage(job), 0);
    return results;
}

inline std::unique_ptr<ReportLayout> movement_layout()
{
    static bool registered = (register_test_resources(), true);
    (void)registered;
    return RPLoadProgramLayout(MovementList::id);
}

} // namespace velto::testing
