#include "database/clients.h"

#include "business/passwords.h"
#include "database/server_detail.h"
#include "platform/dates/dates.h"
#include "platform/text/tea.h"
#include "records/user.h"

#include <algorithm>

namespace velto::db {

namespace {

std::string_view trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

void stamp_now(uint16_t& day, uint32_t& time)
{
    day = DTGetToday().count();
    time = DTGetTimeOfDay();
}

} // namespace

Result Server::set_user(int32_t user)
{
    ReadCall call(*this);
    Client* client = current_client();
    if (!client || user < 0)
        return bad_argument;
    client->user = user;
    return 0;
}

Result Server::declare_state(Tag busy)
{
    ReadCall call(*this);
    Client* client = current_client();
    if (!client)
        return bad_argument;
    client->busy = busy;
    return 0;
}

Result Server::set_client_type(int32_t type)
{
    ReadCall call(*this);
    Client* client = current_client();
    if (!client)
        return bad_argument;
    client->type = type;
    return 0;
}

Result Server::current_company()
{
    ReadCall call(*this);
    Client* client = current_client();
    return client ? Result{client->company} : bad_argument;
}

Result Server::client_count()
{
    ReadCall call(*this);
    return static_cast<Result>(clients_.size());
}

void Server::note_activity()
{
    if (Client* client = current_client()) {
        ++client->requests;
        stamp_now(client->activity_day, client->activity_time);
    }
}

// The n-th client from 1, or with `by_id` the client of id n.
Result Server::client_data(int32_t n, bool by_id, ClientData& out)
{
    ReadCall call(*this);
    const Client* client = nullptr;
    if (by_id) {
        auto found = clients_.find(n);
        client = found == clients_.end() ? nullptr : &found->second;
    } else if (n >= 1 && n <= static_cast<int32_t>(clients_.size())) {
        client = &std::next(clients_.begin(), n - 1)->second;
    }
    if (!client)
        return no_record;
    out = ClientData{};
    out.kind = client->type;
    out.state = client_connected | (client->busy ? client_busy : 0u) |
                (depth_ > 0 && transaction_client_ == client->id ? client_in_transaction : 0u);
    out.requests = client->requests;
    out.last_activity_day = client->activity_day;
    out.last_activity_time = client->activity_time;
    out.login_day = client->login_day;
    out.login_time = client->login_time;
    out.id = client->id;
    out.port = port_;
    out.company = client->company;
    out.user = client->user;
    out.busy = client->busy.value;
    std::string name = client_name(*client);
    std::copy_n(name.begin(), std::min(name.size(), sizeof out.name - 1), out.name);
    return 0;
}

// The user's name when it has said who it is.
std::string Server::client_name(const Client& client)
{
    Bytes record;
    auto users = archives_.find(User::tag);
    if (client.user > 0 && users != archives_.end() && files_) {
        Context context{&users->second, 0, client.company, 0, client.id};
        if (succeeded(load_record(context, client.user, record)) && record.size() >= sizeof(User)) {
            User user;
            std::memcpy(&user, record.data(), sizeof user);
            return user.name.str();
        }
    }
    return "Postazione " + std::to_string(client.id);
}

// Logs a client out, or every client with -1: their transactions roll back, their locks go.
Result Server::remove_client(int32_t id)
{
    ReadCall call(*this);
    if (id != -1 && !clients_.contains(id))
        return no_record;
    if (depth_ > 0 && (id == -1 || transaction_client_ == id))
        abandon_transaction();
    std::erase_if(locks_, [&](const auto& lock) { return id == -1 || lock.second == id; });
    std::erase_if(clients_, [&](const auto& client) { return id == -1 || client.first == id; });
    return 0;
}

// Queued for one client or all; request 18 hands them over one at a time.
Result Server::send_message(std::string_view text, int32_t id)
{
    ReadCall call(*this);
    if (id != -1 && !clients_.contains(id))
        return no_record;
    for (auto& [client_id, client] : clients_)
        if (id == -1 || client_id == id)
            client.messages.emplace_back(text);
    return 0;
}

Bytes Server::next_message()
{
    Client* client = current_client();
    if (!client || client->messages.empty())
        return {};
    Bytes message = std::move(client->messages.front());
    client->messages.erase(client->messages.begin());
    constexpr size_t longest = 32767;
    return message.substr(0, longest);
}

Result Server::authenticate(std::string_view name, std::string_view password, int32_t* id)
{
    int32_t found = 0;
    bool older_strength = false;
    password = password.substr(0, 16);
    TRY(check_login(name, password, found, older_strength));
    if (id)
        *id = found;
    // The login goes on whether or not the stronger form could be written.
    if (older_strength)
        (void)strengthen_password(found, password);
    return 0;
}

// Finds the user by its trimmed name and checks the password against the stored form.
Result Server::check_login(std::string_view name, std::string_view password, int32_t& id,
                           bool& older_strength)
{
    ReadCall call(*this);
    TRY(call.ready());
    auto users = archives_.find(User::tag);
    constexpr size_t by_name = 2;
    if (users == archives_.end() || users->second.keys.size() < by_name)
        return no_archive;
    Context context{&users->second, 0, current_client()->company, 0, current_client()->id};
    User wanted;
    wanted.name.assign_cut(trimmed(name));
    Bytes prefix = search_prefix(users->second.keys[by_name - 1],
                                 {reinterpret_cast<const unsigned char*>(&wanted.name), sizeof wanted.name},
                                 Match::exact);
    std::optional<Entry> entry;
    TRY(first_entry(context, static_cast<int32_t>(by_name), prefix, prefix_end(prefix), entry));
    Bytes record;
    if (!entry || failed(load_record(context, entry->id, record)))
        return bad_argument;
    User user;
    std::memcpy(&user, record.data(), std::min(record.size(), sizeof user));
    business::PasswordMatch match = business::check_user_password(user, password);
    if (match == business::PasswordMatch::differs)
        return bad_argument;
    id = entry->id;
    older_strength = match == business::PasswordMatch::matches_older_strength;
    return 0;
}

// A password stored with the older count of rounds, typed right, is stored again with today's.
Result Server::strengthen_password(int32_t id, std::string_view password)
{
    WriteCall call(*this);
    TRY(call.open());
    auto users = archives_.find(User::tag);
    if (users == archives_.end())
        return call.finish(no_archive);
    Context context{&users->second, 0, current_client()->company, 0, current_client()->id};
    Bytes old;
    if (Result loaded = load_record(context, id, old); failed(loaded))
        return call.finish(loaded);
    User user;
    std::memcpy(&user, old.data(), std::min(old.size(), sizeof user));
    business::set_user_password(user, password);
    Bytes record = old;
    std::memcpy(record.data(), &user, std::min(record.size(), sizeof user));
    return call.finish(store_record(context, id, &old, record));
}

// A user record sent with its password as typed is stored with the derived
// form in its place: `out` is the record to store instead of the one sent, or
// none. A record already carrying the derived form is stored as it is.
Result Server::enciphered_copy(const Context& context, ConstBuffer sent, std::optional<Bytes>& out)
{
    out.reset();
    // A write that stops after the password carries it too.
    constexpr size_t through_password = offsetof(User, password) + sizeof(User::password);
    if (context.desc->tag != User::tag || sent.size() < through_password)
        return 0;
    User user;
    std::memcpy(&user, sent.data(), std::min(sent.size(), sizeof user));
    if (user.header.flags.has(RecordHeader::Flags::password_enciphered))
        return 0;
    std::string typed(user.password.stored());
    if (trimmed(typed).empty())
        return 0; // no password: nothing to protect
    business::set_user_password(user, typed);
    Bytes copy(reinterpret_cast<const char*>(sent.data()), sent.size());
    std::memcpy(copy.data(), &user, std::min(copy.size(), sizeof user));
    out = std::move(copy);
    return 0;
}

// Sets the flag that says the stored password is enciphered.
Result Server::mark_enciphered(const Context& context, int32_t id)
{
    Bytes old, record;
    TRY(load_record(context, id, old));
    record = old;
    RecordHeader header;
    std::memcpy(&header, record.data(), sizeof header);
    header.flags.set(RecordHeader::Flags::password_enciphered);
    std::memcpy(record.data(), &header, sizeof header);
    return store_record(context, id, &old, record);
}

} // namespace velto::db
