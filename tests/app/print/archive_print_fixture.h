#pragma once
// Prints of an open archive into a text file: the starter archive opened, its
// articles described, the program's layouts and texts loaded, the destination
// answered in place of the person and messages recorded.

#include "../shell/starter_fixture.h"
#include "app/print/destination.h"
#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "records/activity_log.h"
#include "resources/program_resources.h"

namespace velto::testing {

class ArchivePrintTest : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        register_program_resources();
        FileSpec dictionary;
        ASSERT_EQ(FAPathToFileSpec(&dictionary, VELTO_DICTIONARY, true), 0);
        ASSERT_EQ(open_data_dictionary_at(dictionary), 0);
        messages().clear();
        set_numbered_message_box([](Result code) {
            messages().push_back(code);
            return 1;
        });
        prompts().show_message = [](Result code) { messages().push_back(code); };
        answer_destination_with_text_file(folder.spec("stampa.txt"));
    }
    void TearDown() override
    {
        set_destination_answer(nullptr);
        set_numbered_message_box(nullptr);
        close_data_dictionary();
        StarterTest::TearDown();
    }
    std::string printed() const { return folder.read("stampa.txt"); }
    static std::vector<Result>& messages()
    {
        static std::vector<Result> shown;
        return shown;
    }
};

inline int32_t count_of(const std::string& text, std::string_view what)
{
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The lines of the error log under `context`.
inline int32_t error_log_lines(Tag context)
{
    int32_t lines = 0;
    auto log = db::scan<InternalError>(1);
    for (const InternalError& error : log.records())
        lines += error.context.view() == context.text();
    EXPECT_EQ(log.error(), 0);
    return lines;
}

} // namespace velto::testing
