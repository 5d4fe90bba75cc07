/*
 * Tests the alert, file and folder dialogs without showing any, by replacing the answer source
 * with a script. A call under test builds a request, ScriptedAnswers records it and returns the
 * next queued answer, and the test checks both the request and the reply made from the answer. The
 * fixture also prepares a list of two file types, TEXT and CSV, and a folder of its own on disk.
 */
#include "platform/core/text.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "platform/host/dialogs.h"

#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace velto {
namespace {

using namespace velto::literals;
using namespace velto::host;

// Answers from a script, and keeps what it was asked.
class ScriptedAnswers : public AnswerSource
{
public:
    std::deque<int32_t> alert_answers;
    std::deque<FileDialogAnswer> file_answers;
    std::vector<AlertRequest> alerts;
    std::vector<FileDialogRequest> dialogs;

    // The request is recorded before the answer is chosen, so it can be checked even when nothing
    // was queued. An empty queue answers OK.
    int32_t alert(const AlertRequest& request) override
    {
        alerts.push_back(request);
        // The type is spelled out so that alert_ok converts to int32_t; deducing T from both
        // arguments would need them to match exactly.
        return take<int32_t>(alert_answers, alert_ok);
    }
    FileDialogAnswer ask_file(const FileDialogRequest& request) override
    {
        dialogs.push_back(request);
        // An empty queue gives a default answer, which the dialogs treat as cancelled.
        return take(file_answers, FileDialogAnswer{});
    }

private:
    template <typename T>
    static T take(std::deque<T>& queue, T otherwise)
    {
        if (queue.empty())
            return otherwise;
        // Copied out first, because pop_front destroys the element.
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set_answer_source(&answers);
        // The results fit a header of 8 bytes plus 6 per entry, with the room left as the return
        // value: 100 - 32 = 68 here, and 20 - 14 = 6 for the small list further down.
        ASSERT_EQ(OSInitFileTypeList(list, 4), 68);
        ASSERT_EQ(OSAddFileType(list.data(), Tag("TEXT"), "Testo", "txt"), 1);
        // With no extension given, the type code without its trailing blank is used, "CSV".
        // Entries are numbered from 1 in the order they are added.
        ASSERT_EQ(OSAddFileType(list.data(), Tag("CSV "), "", std::nullopt), 2);
        // A folder of its own: ctest runs the tests of this fixture side by side.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("velto_dialogs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The source is a member of the fixture, so it must be unset before the fixture is
        // destroyed.
        set_answer_source(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string in_folder(const char* name) const { return (folder / name).string(); }

    ScriptedAnswers answers;
    std::array<uint8_t, 100> list{};
    std::filesystem::path folder;
};

TEST_F(Dialogs, FileTypeListLayoutAndFilter)
{
    Tag code;
    std::string description, extension;
    ASSERT_EQ(OSGetFileType(list.data(), 2, &code, &description, &extension), 0);
    EXPECT_EQ(code, Tag("CSV "));
    EXPECT_EQ(extension, "CSV");
    // Index 3 is within the capacity of 4 but not filled yet; 5 is beyond the capacity, which is a
    // different error.
    EXPECT_EQ(OSGetFileType(list.data(), 3, nullptr, nullptr, nullptr), GEN_ERR_NOT_FOUND);
    EXPECT_EQ(OSGetFileType(list.data(), 5, nullptr, nullptr, nullptr), GEN_ERR_OUT_OF_RANGE);
    EXPECT_EQ(OSGetFileType(all_file_types, 1, nullptr, nullptr, nullptr), GEN_ERR_UNSUPPORTED);
    EXPECT_EQ(OSGetFileType(nullptr, 1, nullptr, nullptr, nullptr), GEN_ERR_NULL_POINTER);

    std::string filter;
    // The length is given because the text contains zeros. Description and pattern each end in one
    // and a last zero closes the list: 6 + 6 + 19 + 6 + 1 = 38.
    const std::string_view expected("Testo\0*.txt\0Files di tipo CSV \0*.CSV\0\0", 38);
    EXPECT_EQ(OSBuildFileFilter(&filter, list.data()), 38);
    EXPECT_EQ(filter, expected);
    EXPECT_EQ(OSBuildFileFilter(&filter, all_file_types), 26);

    ASSERT_EQ(OSAddFileType(list.data(), Tag("A   "), "", "a"), 3);
    ASSERT_EQ(OSAddFileType(list.data(), Tag("B   "), "", "b"), 4);
    EXPECT_EQ(OSAddFileType(list.data(), Tag("C   "), "", "c"), GEN_ERR_OUT_OF_RANGE);

    std::array<uint8_t, 20> small{};
    ASSERT_EQ(OSInitFileTypeList(small, 1), 6);
    // The 6 bytes left cannot hold the 8 characters of "Testo" and "txt".
    EXPECT_EQ(OSAddFileType(small.data(), Tag("TEXT"), "Testo", "txt"), GEN_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(OSInitFileTypeList(small, 3), GEN_ERR_BUFFER_TOO_SMALL);
}

TEST_F(Dialogs, AlertFlagsChooseButtonsIconAndDefault)
{
    answers.alert_answers = {alert_yes};
    EXPECT_EQ(OSAlert(alert_yes_no | alert_question | alert_default_second, "Procedo?"), alert_yes);
    // Refers into the alerts vector, which may move its elements when the next alert is recorded,
    // so use it only before that.
    const AlertRequest& asked = answers.alerts.back();
    EXPECT_EQ(asked.buttons, AlertButtons::yes_no);
    EXPECT_EQ(asked.icon, AlertIcon::question);
    EXPECT_EQ(asked.default_button, 2);
    EXPECT_EQ(asked.caption, "");

    (void)OSAlert(alert_ok_cancel | alert_retry_cancel | alert_beep, std::string(600, 'x'));
    // When both button flags are given, OK and Cancel win over Retry and Cancel.
    EXPECT_EQ(answers.alerts.back().buttons, AlertButtons::ok_cancel);
    EXPECT_TRUE(answers.alerts.back().beep);
    // The 600 characters are cut to 512.
    EXPECT_EQ(answers.alerts.back().text.size(), 512u);

    // Unattended, a box takes its default button.
    set_answer_source(nullptr);
    EXPECT_EQ(OSAlert(alert_yes_no_cancel | alert_default_third, "?"), alert_cancel);
}

TEST_F(Dialogs, OpenMatchesTheExtensionIgnoringCase)
{
    answers.file_answers = {{true, in_folder("ELENCO.csv"), 0}};
    FileDialogReply reply;
    EXPECT_EQ(OSAskOpenFileIn(&reply, folder.string(), list.data(), 0, "Apri"), 1);
    // The type comes from the extension of the chosen file: the answer's own index is 0, yet "csv"
    // matches the second entry, "CSV".
    EXPECT_EQ(reply.type_index, 2);
    EXPECT_EQ(reply.type_code, Tag("CSV "));
    EXPECT_EQ(answers.dialogs.back().folder, folder.string());
    EXPECT_EQ(answers.dialogs.back().filters.size(), 2u);

    // The single queued answer is used up, so this dialog counts as cancelled and the reply is
    // reset to not chosen.
    EXPECT_EQ(OSAskOpenFile(&reply, list.data(), 0, "Apri"), 0);
    EXPECT_EQ(reply.chosen, 0);
}

TEST_F(Dialogs, SaveRefusesATypedExtensionThenAddsTheTypes)
{
    // The first answer carries an extension and is refused with an alert, then the dialog is asked
    // again. The filter index in an answer counts from 0, so 1 means the second type and adds
    // ".CSV".
    answers.file_answers = {{true, in_folder("bilancio.doc"), 0}, {true, in_folder("bilancio"), 1}};
    FileDialogReply reply;
    EXPECT_EQ(OSAskSaveFileIn(&reply, folder.string(), list.data(), "Salva", "nuovo"), 1);
    ASSERT_EQ(answers.alerts.size(), 1u);
    EXPECT_EQ(answers.alerts[0].text, "Non si può aggiungere una estensione al nome"_w);
    EXPECT_EQ(answers.alerts[0].caption, "Salva");
    ASSERT_EQ(answers.dialogs.size(), 2u);
    EXPECT_EQ(answers.dialogs[0].name, "nuovo");
    EXPECT_EQ(answers.dialogs[1].name, in_folder("bilancio.doc")); // the dialog stays open on it
    EXPECT_EQ(reply.path, in_folder("bilancio.CSV"));
    EXPECT_EQ(reply.type_index, 2);
    EXPECT_EQ(reply.type_code, Tag("CSV "));
}

TEST_F(Dialogs, SaveProposesTheDefaultNameAsTheFileSystemSpellsIt)
{
    FileDialogReply reply;
    // Nothing is queued, so the dialog is cancelled and returns 0, but its request has been
    // recorded and the proposed name can be read from it.
    EXPECT_EQ(OSAskSaveFile(&reply, list.data(), "Salva", "Perché città"_w), 0);
    ASSERT_EQ(answers.dialogs.size(), 1u);
    EXPECT_EQ(answers.dialogs[0].name, "Perché città"); // UTF-8, as paths on disk are
}

TEST_F(Dialogs, SaveAsksBeforeReplacing)
{
    std::ofstream(in_folder("conti.txt")) << "x";
    // Both answers leave out the extension, so the clash with conti.txt shows only after ".txt" is
    // added. Answering No opens the dialog a second time, and Yes then accepts the same name.
    answers.file_answers = {{true, in_folder("conti"), 0}, {true, in_folder("conti"), 0}};
    answers.alert_answers = {alert_no, alert_yes};
    FileDialogReply reply;
    EXPECT_EQ(OSAskSaveFile(&reply, list.data(), "Salva", ""), 1);
    ASSERT_EQ(answers.alerts.size(), 2u);
    EXPECT_EQ(answers.alerts[0].buttons, AlertButtons::yes_no);
    EXPECT_EQ(answers.alerts[0].text,
              in_folder("conti.txt") + std::string(" File già esistente.\nSostituire il File?"_w));
    EXPECT_EQ(answers.dialogs.size(), 2u);
    EXPECT_EQ(reply.path, in_folder("conti.txt"));

    // A name whose last dot starts more than four letters is no extension.
    EXPECT_FALSE(has_typed_extension("/tmp/conti.2024a"));
    EXPECT_TRUE(has_typed_extension("/tmp/a.b/conti.2024"));
    // The dot in the folder name a.b does not count; only the part after the last slash is looked
    // at.
    EXPECT_FALSE(has_typed_extension("/tmp/a.b/conti"));
}

TEST_F(Dialogs, FolderGetsItsSeparatorAndModalHooksBracketTheWait)
{
    int depth = 0, entered = 0;
    // The hooks capture the local counters by reference, so they must be cleared before the test
    // returns.
    set_modal_hooks({[&] { ++depth, ++entered; }, [&] { --depth; }});
    answers.file_answers = {{true, "/tmp/archivi", 0}, {true, "", 0}};
    FolderRequest request{"Cartella", "", ""};
    EXPECT_EQ(OSAskFolder(&request), 0);
    EXPECT_EQ(request.path, "/tmp/archivi/");
    // The second answer is accepted but has an empty path, which is reported as not found; the
    // third call finds the queue empty and is cancelled.
    EXPECT_EQ(OSAskFolder(&request), GEN_ERR_NOT_FOUND);
    EXPECT_EQ(OSAskFolder(&request), GEN_ERR_CANCELLED);
    // The hooks ran for all three calls, the two failing ones included, and each entry was matched
    // by an exit.
    EXPECT_EQ(entered, 3);
    EXPECT_EQ(depth, 0);
    set_modal_hooks({});
}

} // namespace
} // namespace velto
