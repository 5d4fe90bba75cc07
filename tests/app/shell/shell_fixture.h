/*
 * Builds a real archive file for each test and leaves it closed, so a test calls open() when it
 * wants the shell to work on it. SetUp redirects the home folder, the error reporter and the
 * clock, resets the shared state, describes the archives to the server, and then creates the file
 * and fills it through the virtual fill_archive. Derived fixtures add records by overriding that
 * method or by extending SetUp. The state lives in globals that outlast a test, so TearDown resets
 * it again.
 */
#pragma once
// A throw-away home and a small archive of one company: its common record,
// status, fixed codes, company record, the administrator without a password
// and the warehouse "01". The shell's state is reset around each test, and
// reports and questions are recorded instead of shown.

#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/connection.h"
#include "app/shell/idle.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/users.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/dates/clock.h"
#include "platform/files/temp_folder.h"
#include "records/currency.h"
#include "records/warehouse.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto::testing {

struct Reported
{
    Result code;
    Tag context;
    std::string text;
};

// The list is one static shared by the tests of a program, so SetUp empties it. A test that cares
// only about later reports clears it again itself.
inline std::vector<Reported>& reports()
{
    static std::vector<Reported> list;
    return list;
}

// Gives the code back unchanged, so a caller that returns the reporter's result still returns its
// own failure.
inline Result record_report(Result code, Tag context, std::string_view text, int)
{
    reports().push_back({code, context, std::string(text)});
    return code;
}

inline bool reported(Tag context)
{
    for (const Reported& r : reports())
        if (r.context == context)
            return true;
    return false;
}

// The memset also clears padding and members whose constructors set something else, which makes
// the stored bytes predictable. It suits only flat records: a member that owns memory would be
// destroyed by it.
template <typename R>
R blank_record()
{
    R record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    return record;
}

// The span borrows the characters and leaves out any terminator, so the text must outlive it.
inline std::span<const unsigned char> key_of(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The clock the tests set: a fixed moment.
inline CalendarTime& test_now()
{
    static CalendarTime now{2026, 3, 2, 10, 9, 0, 0, 0};
    return now;
}

// The casts are needed because brace initialisation refuses to narrow an int to int16_t.
inline void set_test_time(int day, int month, int hour, int minute, int second)
{
    test_now() = CalendarTime{2026,
                              static_cast<int16_t>(month),
                              0,
                              static_cast<int16_t>(day),
                              static_cast<int16_t>(hour),
                              static_cast<int16_t>(minute),
                              static_cast<int16_t>(second),
                              0};
}

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(setenv("VELTO_HOME", (home.path() + "/").c_str(), 1), 0);
        set_error_reporter(record_report);
        reports().clear();
        set_test_time(10, 3, 9, 0, 0);
        // The clock reads test_now() at each call, so a test can move the time with set_test_time
        // without installing the clock again.
        set_local_clock([] { return test_now(); });
        reset_shell();
        describe_archives();
        archive_spec = folder.spec("Ditta.vtqm");
        ASSERT_EQ(system_path(archive_spec, archive_path), 0);
        ASSERT_EQ(VDXServerCreateArchive(archive_path.c_str()), 0);
        with_archive([&] { fill_archive(); });
    }
    // Runs before the temporary folders, which are members, are destroyed. The result of
    // unload_archive is dropped because a test may already have closed the archive or never opened
    // it.
    void TearDown() override
    {
        (void)unload_archive();
        db::Server::instance().unload();
        reset_shell();
        set_local_clock(nullptr);
        set_error_reporter(nullptr);
        unsetenv("VELTO_HOME");
    }

    // Runs before and after each test. Fresh objects are assigned over the old ones, so a field
    // added to one of these states is reset without a change here.
    static void reset_shell()
    {
        unregister_archive_procs();
        reset_prompts();
        end_administrator_mode();
        company_state() = CompanyState{};
        program_state() = ProgramState{};
        archive_open_steps() = ArchiveOpenSteps{};
        idle_state() = IdleState{};
        idle_jobs() = IdleJobs{};
        set_default_program_config(program_config());
        reset_profile_state();
        column_settings() = ColumnSettings{};
        follow_working_currency(); // an opened card shows its own currency
        for (auto& line : xopl_config())
            line.fill(' ');
        backup_prefs().reset();
    }

    static void describe_archives()
    {
        for (const ArchiveLayout& layout :
             {CommonData::archive, SystemStatus::archive, FixedCodes::archive, Company::archive,
              Warehouse::archive, Currency::archive, FiscalMeter::archive, User::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
    }

    // Runs `fill` logged in to the loaded archive, then leaves it closed.
    template <typename Fill>
    void with_archive(Fill fill)
    {
        // Load, log in and choose company 1, then undo it in reverse. The login answers a positive
        // number on success, the other calls 0. Unloading at the end lets the test's own open()
        // start with nothing loaded.
        ASSERT_EQ(VDXServerLoadCompanyEx(archive_path.c_str(), 0, 0, 0), 0);
        int32_t client = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
        ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
        fill();
        ASSERT_EQ(VDXLogout(), 0);
        ASSERT_EQ(VDXServerUnloadCompany(0, 0), 0);
    }

    // Id 0 stores a new record, and the id given to it is returned. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    template <typename R>
    static int32_t add(R record)
    {
        Result id = db::put(record, 0);
        EXPECT_GT(id, 0) << std::string(R::tag.text());
        return id;
    }

    // The administrator must be the first user added, because tests read him back as record 1. An
    // override calls this version first and adds its own records afterwards.
    virtual void fill_archive()
    {
        CommonData common = blank_record<CommonData>();
        common.last_backup_date = DayNumber::from_date(9, 3, 2026).value();
        add(common);
        add(blank_record<SystemStatus>());
        add(blank_record<FixedCodes>());
        Company company = blank_record<Company>();
        company.current_year_start = DayNumber::from_date(1, 1, 2026).value();
        company.current_year_end = DayNumber::from_date(31, 12, 2026).value();
        add(company);
        User admin = blank_record<User>();
        admin.name.assign_cut("Amministratore");
        admin.password.clear();
        add(admin); // the company came with its warehouse "01"
    }

    // Returns the result instead of asserting it, since some tests expect the opening to fail.
    Result open() { return open_archive(false, &archive_spec); }

    TempFolder home;
    TempFolder folder;
    FileSpec archive_spec;
    std::string archive_path;
};

} // namespace velto::testing
