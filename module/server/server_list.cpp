/*
 * Turns a typed list of servers into addresses: ParseServerList cuts the text at its commas and
 * trims each piece, Entry separates host from port, and Port checks the number. No state is kept
 * between calls. The first bad entry raises ENetError, so the caller gets a complete list or none.
 */
#include "module/server/server_list.h"

#include <cctype>

#include "module/server/net_connection.h"

namespace {

std::string_view Trim(std::string_view text) {
    // Without the cast, a byte above 0x7F could reach isspace as a negative value, which is
    // undefined behaviour.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

int Port(std::string_view text, const std::string& host) {
    int port = 0;
    bool digits = !text.empty() && text.size() <= 5;
    for (char c : text) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        port = port * 10 + (c - '0');
    }
    // 70000 passes the digit test with its five digits; the range test is what refuses it.
    if (!digits || port <= 0 || port > 65535)
        throw ENetError("A porta " + std::string(text) + " do servidor de aplicação " + host +
                        " não é uma porta válida.");
    return port;
}

TServerAddress Entry(std::string_view text, int defaultPort) {
    if (StartsWithNoCase(text, "http://"))
        text.remove_prefix(7);
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    std::string_view host = text, port;
    bool hasPort = false;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            // For "[::1]:8093" the bracket closes at index 4, so the host is the 3 characters
            // "::1" and `rest` is ":8093".
            host = text.substr(1, close - 1);
            std::string_view rest = text.substr(close + 1);
            if (!rest.empty() && rest.front() == ':') {
                port = rest.substr(1);
                hasPort = true;
            }
        }
    } else if (const std::size_t colon = text.find(':');
               colon != std::string_view::npos && text.find(':', colon + 1) == std::string::npos) {
        // One colon: host and port. More: an IPv6 address without brackets, and no port.
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        hasPort = true;
    }
    TServerAddress address{std::string(host), 0};
    if (address.host.empty())
        throw ENetError("O endereço do servidor de aplicação não foi informado.");
    // The default port passes the same check, so a default of 0 raises, but only when an entry has
    // no port of its own.
    address.port =
        hasPort ? Port(port, address.host) : Port(std::to_string(defaultPort), address.host);
    return address;
}

} // namespace

std::string TServerAddress::Text() const {
    // An IPv6 host is stored without brackets; they are put back here so that its last colon can
    // be told from the port's.
    const std::string shown = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return shown + ":" + std::to_string(port);
}

std::vector<TServerAddress> ParseServerList(std::string_view text, int defaultPort) {
    std::vector<TServerAddress> servers;
    while (true) {
        const std::size_t comma = text.find(',');
        // After the last comma `comma` is npos, and substr then takes all that remains.
        std::string_view entry = Trim(text.substr(0, comma));
        if (!entry.empty())
            servers.push_back(Entry(entry, defaultPort));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    // Reached with no entry when the text is empty or holds only blanks and commas.
    if (servers.empty())
        throw ENetError("O endereço do servidor de aplicação não foi informado.");
    return servers;
}
