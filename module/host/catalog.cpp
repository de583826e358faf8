/*
 * Collects message texts registered under a catalog name and turns them into lookup tables on
 * demand. Static registrations only store the raw parts; the first EmbeddedCatalog call for a name
 * has Combine parse and merge them, and the result is kept for later calls. A faulty text
 * therefore shows up at first use, not at program start. FormatMsg is independent of the registry
 * and fills values into a text.
 */
#include "module/host/catalog.h"

#include <memory>
#include <mutex>

#include "platform/data/exceptions.h"
#include "platform/data/text.h"

namespace {
struct Embedded {
    std::vector<TCatalog::TPart> parts;
    std::unique_ptr<TCatalog> parsed;
};

// Filled by static registrations before main; read afterwards.
std::map<std::string, Embedded>& Registry() {
    // A local static is built on its first use, so registrations in other source files find the
    // map ready, whatever order the static objects are initialized in.
    static std::map<std::string, Embedded> registry;
    return registry;
}
// Needed for lookups too, because EmbeddedCatalog stores the parsed catalog on first use.
std::mutex registryMutex;
} // namespace

TCatalog TCatalog::Parse(const std::string& name, const std::string& text) {
    TCatalog catalog;
    catalog.name_ = name;
    std::size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Files with CRLF line ends would otherwise keep a carriage return at the end of every
        // text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // A bar in first place means an empty key and is refused. An empty text is accepted:
        // "cia|" gives the key "cia" with "".
        std::size_t bar = line.find('|');
        if (bar == std::string::npos || bar == 0)
            throw Exception("Catalog '" + name + "', line " + std::to_string(lineNo) +
                            ": expected key|text");
        std::string key = line.substr(0, bar);
        // emplace does not overwrite, so a false second means the key was there before. The
        // lower-case form is compared: "Cia" and "cia" clash.
        if (!catalog.entries_.emplace(LowerAscii(key), TEntry{key, line.substr(bar + 1), {}})
                 .second)
            throw Exception("Catalog '" + name + "', line " + std::to_string(lineNo) +
                            ": the key '" + key + "' is given twice");
    }
    return catalog;
}

// The pointer leads into the catalog's own entry and is good only as long as the catalog lives.
const std::string* TCatalog::Find(const std::string& key) const {
    auto it = entries_.find(LowerAscii(key));
    return it == entries_.end() ? nullptr : &it->second.text;
}

// Keys come in the order of their lower-case form but spelled as in the file.
std::vector<std::string> TCatalog::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [lower, entry] : entries_)
        keys.push_back(entry.key);
    return keys;
}

TCatalog TCatalog::Combine(const std::string& name, const std::vector<TPart>& parts) {
    TCatalog catalog;
    catalog.name_ = name;
    for (const TPart& part : parts) {
        TCatalog one = Parse(part.file.empty() ? name : name + " (" + part.file + ")", part.text);
        for (auto& [lower, entry] : one.entries_) {
            entry.file = part.file;
            // On a clash emplace returns the entry already there, which is how the error can name
            // the earlier part as well.
            auto [it, added] = catalog.entries_.emplace(lower, entry);
            if (!added)
                throw Exception("Catalog '" + name + "': the key '" + entry.key +
                                "' is given in both " + it->second.file + " and " + part.file);
        }
    }
    return catalog;
}

TCatalogRegistration::TCatalogRegistration(const char* name, const char* text, const char* file) {
    Registry()[name].parts.push_back({file, text});
}

const TCatalog& EmbeddedCatalog(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = Registry().find(name);
    if (it == Registry().end())
        throw Exception("There is no message catalog named '" + name + "'");
    // If Combine raises, nothing is stored, so the next request parses again and raises again.
    if (!it->second.parsed)
        it->second.parsed = std::make_unique<TCatalog>(TCatalog::Combine(name, it->second.parts));
    return *it->second.parsed;
}

std::vector<std::string> EmbeddedCatalogNames() {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<std::string> names;
    for (const auto& [name, embedded] : Registry())
        names.push_back(name);
    return names;
}

bool HasEmbeddedCatalog(const std::string& name) {
    std::lock_guard<std::mutex> lock(registryMutex);
    return Registry().count(name) > 0;
}

// Only the text is scanned, so a "%s" inside a value is not replaced in turn. With the one value
// "2", "%s de %s" gives "2 de ": a placeholder without a value becomes nothing, and surplus values
// are ignored. A "%" before any other character is copied as it is.
std::string FormatMsg(const std::string& text, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == 's') {
                if (next < values.size())
                    out += values[next];
                ++next;
                ++i;
                continue;
            }
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
