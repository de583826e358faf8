#pragma once
// The application servers a client may use, as a person gives them: "host[:port]" entries
// separated by commas, tried in order ("10.0.0.5:8093,10.0.0.6:8093"). Blanks around an entry,
// "http://" before it and "/" after it are dropped, and so are empty entries; an IPv6 address
// goes in brackets ("[::1]:8093"). An entry without a port takes the default port.
#include <string>
#include <string_view>
#include <vector>

struct TServerAddress {
    std::string host;
    int port = 0;
    std::string Text() const; // "host:port" ("[::1]:8093")
};

// Raises ENetError (net_connection.h) naming the entry at fault: no entry at all, or a port
// that is not 1 to 65535.
std::vector<TServerAddress> ParseServerList(std::string_view text, int defaultPort);
