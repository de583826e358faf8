#pragma once
// Message catalogs: the texts a screen shows, by key. A catalog file has one entry per line,
// "key|text" (UTF-8); the text is everything after the first bar, further bars included
// ("cia|Companhia(s)|Não há companhia..." is a heading and an empty-list text). Keys match
// without regard to case. Blank lines are skipped; a line without a bar or a key given twice
// is an error in the file.
//
// Catalog files are compiled into the library or module that owns them (ate_embed_catalogs in
// module/CMakeLists.txt) and registered under their file name without extension. Files of the
// same name in several folders are parts of one catalog (each room of a screen keeps its own
// texts beside it); a key given in two parts is an error naming both.
#include <map>
#include <string>
#include <vector>

class TCatalog {
public:
    TCatalog() = default;
    // Raises Exception naming the line for a malformed entry.
    static TCatalog Parse(const std::string& name, const std::string& text);
    // One catalog of several parts, each a file's name and text.
    struct TPart {
        std::string file;
        std::string text;
    };
    static TCatalog Combine(const std::string& name, const std::vector<TPart>& parts);

    const std::string& Name() const { return name_; }
    // The text of a key, nullptr when the catalog has none.
    const std::string* Find(const std::string& key) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    std::vector<std::string> Keys() const;

private:
    std::string name_;
    struct TEntry {
        std::string key;
        std::string text;
        std::string file; // the part that gives it
    };
    std::map<std::string, TEntry> entries_; // by lower key
};

// The catalogs compiled into the process. Parsed on first use; raises Exception for an
// unknown name or a malformed file.
const TCatalog& EmbeddedCatalog(const std::string& name);
std::vector<std::string> EmbeddedCatalogNames();
bool HasEmbeddedCatalog(const std::string& name);

// What a generated catalog file declares, once per catalog.
struct TCatalogRegistration {
    TCatalogRegistration(const char* name, const char* text, const char* file = "");
};

// "%s" placeholders replaced in order by the values ("%%" stays "%").
std::string FormatMsg(const std::string& text, const std::vector<std::string>& values);
