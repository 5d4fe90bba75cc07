/*
 * Decides who works in the open archive and what that user may do. Logging in at archive open puts
 * the user's record in the company state and loads the field options that go with it; the rights
 * checks then read that record until another login replaces it. The other login modes just confirm
 * a password, before the rights are switched off or the password is changed. A switch held here
 * for the whole program suspends the rights checks until it is cleared. In these checks 0 means
 * refused, and anything else, -1 included, means granted.
 */
#include "app/shell/users.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/window_openers.h"
#include "business/passwords.h"
#include "database/db.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/files/buffer.h"
#include "platform/host/file.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <span>

namespace velto {

using namespace velto::literals;

namespace {

std::string blank_filled(std::string_view text, size_t width)
{
    // Longer text is cut and shorter text padded to the width, so "abc" and "abc" followed by
    // blanks come out equal.
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// The administrator is the first user.
constexpr int32_t administrator_id = 1;

std::string& administrator_name()
{
    // This name serves until set_administrator_name replaces it, and is used when the first user's
    // record does not exist.
    static std::string name = "Amministratore";
    return name;
}

bool& rights_switched_off()
{
    // The switch lives in memory and is not stored, so a new run starts with the rights on.
    static bool off = false;
    return off;
}

int32_t refused_unless_granted(int32_t right)
{
    // Only 0 is a refusal. The -1 of an unlisted tag passes, so a test for a positive value would
    // lock out users with no entry.
    if (right == 0)
        show_message(msg::right_missing);
    return right;
}

std::string windows_user_name()
{
    // USER is asked first, then LOGNAME; with neither set the name is empty and the login box
    // starts blank.
    std::string name = host::environment("USER");
    return name.empty() ? host::environment("LOGNAME") : name;
}

} // namespace

Tag get_window_archive_tag(int32_t window_id)
{
    // List and card windows of one archive both lead to its tag, so they share one word of rights.
    // An id found in neither column is itself read as a tag.
    for (const ArchiveWindows& windows : archive_windows())
        if (window_id == windows.list_member || window_id == windows.card_member)
            return windows.archive;
    return Tag(static_cast<uint32_t>(window_id));
}

int32_t get_user_right(const User& user, Tag tag, int32_t mask)
{
    const auto tags = get_member(user, &User::right_tags);
    const auto rights = get_member(user, &User::rights);
    // The list ends at the first zero tag, and entries after it are not seen. A right word of 0x3
    // asked with mask 0x4 (modify) gives 0, a refusal; asked with 0x2 (consult) it gives 2.
    for (size_t i = 0; i < tags.size() && tags[i] != 0; ++i)
        if (static_cast<uint32_t>(tags[i]) == tag.value)
            return static_cast<int16_t>(rights[i]) & mask;
    return -1;
}

int32_t get_user_right(Tag tag, int32_t mask)
{
    // With the rights switched off each tag answers as if it were not listed, which the callers
    // take as granted. The overload that takes a User does not look at the switch.
    if (rights_switched_off())
        return -1;
    return get_user_right(company_state().user, tag, mask);
}

int32_t check_user_right(Tag tag, int32_t mask)
{
    return refused_unless_granted(get_user_right(tag, mask));
}

int32_t check_archive_right(int32_t window_id, int32_t mask)
{
    return refused_unless_granted(get_user_right(get_window_archive_tag(window_id), mask));
}

int32_t check_card_save_right(int32_t window_id, bool new_record)
{
    Right needed = new_record ? Right::add : Right::modify;
    return check_archive_right(window_id, static_cast<int32_t>(needed));
}

namespace {

// A password stored with the older count of rounds, typed right, is stored
// again with today's. Failing that only leaves it as it was: the login goes on.
void strengthen_password(const User& user, std::string_view password)
{
    // The change is made on a copy, so the caller's record stays as it was read.
    User changed = user;
    set_user_password(changed, password);
    if (Result written = db::put(changed, user.header.id); failed(written))
        log_error(User::tag, written, "password");
}

} // namespace

Result authenticate_user(std::string_view name, std::string_view password)
{
    if (name.empty())
        return db::bad_argument;
    db::Found<User> user = find_by_code(User::by_name, name);
    if (user.error)
        return user.error;
    // An unknown name and a wrong password give the same answer, so the caller cannot tell which
    // of the two was wrong. A failed read keeps its own error.
    if (!user)
        return db::bad_argument;
    business::PasswordMatch match = business::check_user_password(*user, password);
    if (match == business::PasswordMatch::differs)
        return db::bad_argument;
    if (match == business::PasswordMatch::matches_older_strength)
        strengthen_password(*user, password);
    // The user's id doubles as the success value, which is why callers test for failure and not
    // for 0.
    return user->header.id;
}

// ---- Login box

LoginForm::LoginForm(LoginMode mode, std::string_view name) : mode_(mode), name_(name) {}

int32_t LoginForm::submit(std::string_view name, std::string_view password)
{
    // When the name is locked, what was typed in its place is ignored and the name given to the
    // form is used.
    Result id = authenticate_user(name_locked() ? std::string_view(name_) : name, password);
    if (succeeded(id)) {
        user_id_ = id;
        return 0;
    }
    // With a limit of 3, the first and second failures answer -1 and the third answers 1, which
    // ends the box. A failed read of the user counts as a try too.
    return ++failures_ >= max_failures ? 1 : -1;
}

std::string LoginForm::alert() const
{
    return std::string("La combinazione Utente/Parola chiave è stata sbagliata per "_w) +
           std::to_string(failures_) + " volte.";
}

Result NewPasswordForm::submit(std::string_view password, std::string_view confirmation)
{
    // Both texts are compared at 16 characters, so trailing blanks and anything from the 17th
    // character on make no difference.
    if (blank_filled(password, 16) != blank_filled(confirmation, 16))
        return msg::passwords_differ;
    // The password kept is cut to the same 16 characters, but not padded.
    password_ = password.substr(0, 16);
    return 0;
}

void set_administrator_name(std::string_view name)
{
    administrator_name() = name;
}

namespace {

// The administrator is the first user, whatever the dictionary calls him. A first user that
// cannot be read is the answer: the login box is not offered under another name in his place.
Result read_administrator_name(std::string& name)
{
    db::Found<User> first = db::find_by_id<User>(administrator_id);
    TRY(first.error);
    name = first ? first->name.str() : administrator_name();
    return 0;
}

int32_t run_login_box(LoginForm& form)
{
    // When no login box is installed the answer is 1, the same as a cancelled one, so nobody gets
    // in for want of a window.
    return prompts().login ? prompts().login(form) : 1;
}

// At archive open: the first user, who must give the password when one is set.
int32_t log_in_first_user()
{
    // The first user decides whether a password is asked for: without one, that user is logged in
    // and no box appears.
    db::Found<User> first = db::find_by_id<User>(1);
    if (!first) {
        // Every archive is made with its administrator: without one it is damaged, and is told so.
        if (first.error)
            (void)report_error(first.error, User::tag, {}, 0);
        else
            show_message(msg::archive_without_users);
        return 1;
    }
    if (has_password(*first)) {
        // The box proposes the name of the system's user, and here it can be changed, so someone
        // other than the first user may log in.
        LoginForm form(LoginMode::archive_open, windows_user_name());
        if (run_login_box(form) != 0)
            return 1;
        // The record is read again by the id the form accepted, since it may belong to a different
        // user than the one read above.
        first = db::find_by_id<User>(form.user_id());
        if (!first) {
            if (first.error)
                (void)report_error(first.error, User::tag, {}, 0);
            return 1;
        }
    }
    // The new user must be in place before the field options load, because the loading takes the
    // user's number from the company state. The old record is kept to be put back if that fails.
    User before = company_state().user;
    company_state().user = *first;
    // Another user does not work without the restrictions that could not be read; the
    // administrator, who may switch every right off, still opens the archive to rebuild its indexes.
    if (Result loaded = load_user_field_options(); failed(loaded)) {
        (void)report_error(loaded, User::tag, {}, 0);
        // Only the administrator goes on after this failure, and does so with an empty option
        // list.
        if (first->header.id != administrator_id) {
            company_state().user = before;
            return 1;
        }
    }
    return 0;
}

} // namespace

int32_t login_user(LoginMode mode)
{
    // This mode alone changes the user in the company state. The others compare a password against
    // a locked name and leave the current user as it is.
    if (mode == LoginMode::archive_open)
        return log_in_first_user();
    std::string name = company_state().user.name.str();
    if (mode == LoginMode::administrator)
        if (Result read = read_administrator_name(name); failed(read)) {
            // A failed read answers 1 like a refusal, but is reported first, because no login box
            // will appear to explain it.
            report_read_failure(read, User::tag);
            return 1;
        }
    LoginForm form(mode, name);
    return run_login_box(form);
}

int32_t switch_user_mode()
{
    // The switch below is reached after the administrator's password was accepted; a refusal
    // leaves it as it was.
    if (int32_t refused = login_user(LoginMode::administrator); refused != 0)
        return refused;
    rights_switched_off() = true;
    return 0;
}

bool administrator_mode()
{
    return rights_switched_off();
}

void end_administrator_mode()
{
    rights_switched_off() = false;
}

int32_t ask_new_password(std::string& password)
{
    NewPasswordForm form;
    // A missing window counts as cancelled, and then the caller's password is not touched.
    if (!prompts().new_password || prompts().new_password(form) != 0)
        return 1;
    password = form.password();
    return 0;
}

namespace {

// The stored user record with its new password, read and written under its lock.
Result store_new_password(int32_t id, std::string_view password)
{
    // The record is read afresh instead of taken from the company state, so that changes saved by
    // others since the login are not overwritten with the old copy.
    db::Found<User> user = db::find_by_id<User>(id);
    if (!user)
        return user.error ? user.error : db::no_record;
    User changed = *user;
    set_user_password(changed, password);
    Result written = db::put(changed, id);
    // The copy in memory follows after a successful write, so it does not hold a password that was
    // not stored.
    if (succeeded(written))
        company_state().user = changed;
    return written;
}

} // namespace

Result change_password()
{
    std::string password;
    // The current password comes first, then the new one. Both are asked for before the record is
    // locked, so it is not held while the user types.
    if (login_user(LoginMode::current_user) != 0 || ask_new_password(password) != 0)
        return login_cancelled;
    int32_t number = company_state().user.header.id;
    // Locking works on the record id, so the user's number is looked up in the index first. An id
    // of 0 or less means there is nothing to lock.
    Result id = VDXKey2RecID(User::tag, 1, &number, sizeof number);
    if (id <= 0)
        return failed(id) ? id : db::no_record;
    if (failed(VDXLock(User::tag, id))) {
        show_message(msg::record_in_use);
        return msg::record_in_use;
    }
    // The result is held until after the unlock, so the record is released when the write fails
    // too.
    Result written = store_new_password(id, password);
    (void)VDXUnlock(User::tag, id);
    // A positive answer from the write is turned into 0.
    return failed(written) ? written : Result{0};
}

// ---- Field options

static_assert(sizeof(FieldOption) == 16);

std::vector<FieldOption> parse_field_options(std::string_view notes)
{
    // The division drops an incomplete entry at the end: 40 bytes give two entries of 16, and the
    // last 8 are ignored.
    std::vector<FieldOption> options(notes.size() / sizeof(FieldOption));
    // Empty notes skip the copy, since an empty vector may have no storage to point to.
    if (!options.empty())
        std::memcpy(static_cast<void*>(options.data()), notes.data(), options.size() * sizeof(FieldOption));
    return options;
}

std::string field_options_notes(std::span<const FieldOption> options)
{
    // The entries go out as their raw bytes, the reverse of parse_field_options, so the layout of
    // FieldOption is also the stored format.
    return {reinterpret_cast<const char*>(options.data()), options.size_bytes()};
}

Result read_field_options(int32_t user_id, std::vector<FieldOption>& options)
{
    // Clearing first means that no path out of here leaves another user's options in the list.
    options.clear();
    if (user_id <= 0)
        return 0;
    // The notes are keyed by the record id written as decimal text: record 42 is looked up with
    // the two characters "42".
    std::string key = std::to_string(user_id);
    DDSBuffer notes{};
    (void)DDSInit(&notes);
    Result read = VDXRead_Notes2(User::tag, key.data(), static_cast<int32_t>(key.size()), &notes);
    if (succeeded(read)) {
        // A negative length is taken as 0, because as a size_t it would ask for an enormous
        // string.
        std::string bytes(static_cast<size_t>(std::max<int32_t>(DDSGetDataLen(&notes), 0)), '\0');
        (void)DDSReadData(&notes, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
        options = parse_field_options(bytes);
    }
    // The buffer is freed whether or not the read succeeded, so the result is returned after it.
    DDSFree(&notes);
    return failed(read) ? read : Result{0};
}

Result load_user_field_options()
{
    std::vector<FieldOption>& options = company_state().field_options;
    // The previous user's options go before anything can fail, so an early return leaves the list
    // empty.
    options.clear();
    int32_t number = company_state().user.header.id;
    Result id = VDXKey2RecID(User::tag, 1, &number, sizeof number);
    TRY(id);
    TRY(read_field_options(id, options));
    // Each archive binds its options as one run.
    std::stable_sort(options.begin(), options.end(), [](const FieldOption& a, const FieldOption& b) {
        // Just the archive tag is compared, and the sort is stable, so the options of one archive
        // keep the order they have in the notes.
        return a.archive.value < b.archive.value;
    });
    return 0;
}

} // namespace velto
