/*
 * Asks a web server for one article's figures and turns the text of the reply into numbers. The
 * shared path checks the settings, sends one GET and splits the body. One entry hands two
 * quantities to its caller, the other is installed as the callback of the order availability. Each
 * question opens and closes its own session, so nothing stays connected between two articles.
 */
#include "app/exchange/distributor_query.h"

#include "app/orders/order_availability.h"
#include "app/shell/company_settings.h"
#include "app/shell/settings.h"
#include "business/exchange/distributor_reply.h"
#include "platform/core/memory.h"
#include "platform/net/internet.h"
#include "resources/orders/order_availability.h"

#include <string>

namespace velto {

namespace {

// The lines of "xopl.cnf" that the query reads.
enum QueryLine
{
    http_server = 21,
    http_user = 22,
    http_password = 23,
    query_path = 24,
};

// The body of one GET, the handles closed in reverse order whatever fails.
Result get_reply(const XoplConfig& config, const std::string& object, std::string& body)
{
    // The memory starts empty and receives the reply. Its owner frees it on every return below.
    OwnedHandle memory(MHAllocHandle(0));
    if (is_null(memory.get()))
        return -1;
    InternetSession session;
    TRY(INOpenInternet(&session, nullptr, nullptr));
    HttpConnection connection;
    Result result = INConnectHttp(&session, &connection, xopl_line(config, http_server),
                                  xopl_line(config, http_user), xopl_line(config, http_password));
    // A failed connection is not returned at once, because the session opened above still has to
    // be closed.
    if (succeeded(result)) {
        result = INHttpGetMemory(&connection, object, memory.get(), 0);
        INCloseHttpConnection(&connection);
    }
    INCloseInternet(&session);
    if (failed(result))
        return result;
    HandleLock lock(memory.get());
    // The length comes from the handle, so the body need not end in a zero. It is copied while the
    // lock holds the memory in place.
    body.assign(lock.get<char>(), MHGetHandleSize(memory.get()));
    return 0;
}

Result ask(std::string_view article_code, business::DistributorReply& reply)
{
    const XoplConfig& config = xopl_config();
    std::string path = xopl_line(config, query_path);
    if (path.empty() || xopl_line(config, http_server).empty())
        return msg::distributor_settings_missing;
    std::string body;
    TRY(get_reply(config, path + business::distributor_query_code(article_code), body));
    reply = business::split_distributor_reply(body);
    return 0;
}

} // namespace

Result query_revivudu_article(std::string_view article_code, Quantity& available, Quantity& second)
{
    business::DistributorReply reply;
    // Leaving here on failure keeps the caller's quantities as they were.
    TRY(ask(article_code, reply));
    int decimals = company_settings().decimals.quantities;
    available = Quantity::from_text(reply.available, decimals);
    second = Quantity::from_text(reply.second, decimals);
    return 0;
}

void install_distributor_query()
{
    // The order's availability shows the second figure as the distributor's price.
    set_distributor_query([](std::string_view code) -> DistributorAnswer {
        business::DistributorReply reply;
        if (Result asked = ask(code, reply); failed(asked))
            return {.result = asked};
        // The quantity follows the company's decimals, while the price is read with two whatever
        // that setting says.
        return {.available = Quantity::from_text(reply.available, company_settings().decimals.quantities),
                .price = Amount::from_text(reply.second, 2)};
    });
}

} // namespace velto
