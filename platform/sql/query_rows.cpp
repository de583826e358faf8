/*
 * Runs one statement through SOCI into a dynamic row and copies every fetched row into a packet.
 * Parameters are bound first. Then the first row described fixes which column feeds which packet
 * field, and the fetch loop reads through that mapping. Text sizes come last, because they depend
 * on all the values read.
 */
#include "platform/sql/query_rows.h"

#include <soci/soci.h>

#include <algorithm>

#include "platform/data/exceptions.h"
#include "platform/sql/binding.h"
#include "platform/sql/columns.h"

namespace atesql {

namespace {
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
} // namespace

DataPacket QueryRows(soci::session& session, const std::string& text,
                     const std::vector<Variant>& values, const std::vector<FieldDef>& fields) {
    std::vector<Variant> bound = values;
    for (Variant& v : bound)
        if (v.Type() == VarType::Text && v.TextRef().empty())
            v = Variant();

    DataPacket packet;
    SqlBindings bindings;
    soci::row row;
    soci::statement st(session);
    // The row and the parameters are attached before alloc, prepare and define_and_bind, since
    // SOCI binds only what has been exchanged by then. execute(true) also fetches the first row,
    // so the loop below copies a row before it calls fetch().
    st.exchange(soci::into(row));
    bindings.Bind(st, bound);
    st.alloc();
    st.prepare(text);
    st.define_and_bind();
    bool more = st.execute(true);

    // Where each packet field comes from in the row; fixed by the first row described.
    std::vector<std::size_t> source;
    // With requested fields B, A over columns a, b, source becomes {1, 0}. When two columns share
    // a name, the first one is taken.
    auto describe = [&] {
        if (fields.empty()) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const auto& props = row.get_properties(i);
                packet.fields.push_back(FieldDef{Upper(props.get_name()), ColumnKind(row, i), 0});
                source.push_back(i);
            }
            return;
        }
        packet.fields = fields;
        for (const FieldDef& f : fields) {
            std::size_t i = 0;
            while (i < row.size() && !SameText(row.get_properties(i).get_name(), f.name))
                ++i;
            if (i == row.size())
                throw EDatabaseError("Field " + f.name + " is not a column of the query result");
            source.push_back(i);
        }
    };
    if (more) {
        describe();
        do {
            PacketRow out;
            out.values.reserve(source.size());
            for (std::size_t f = 0; f < source.size(); ++f) {
                out.values.push_back(fields.empty() ? ReadColumn(row, source[f])
                                                    : ReadColumn(row, source[f], packet.fields[f]));
            }
            packet.rows.push_back(std::move(out));
        } while (st.fetch());
    } else {
        // Without rows the requested fields are taken unchecked: a field that has no column raises
        // only once there is a row.
        if (!fields.empty())
            packet.fields = fields;
        else if (row.size() > 0)
            describe();
    }
    if (fields.empty()) {
        // A text column's size is its longest value's, in characters (a packet's text field
        // has one).
        for (std::size_t f = 0; f < packet.fields.size(); ++f) {
            if (packet.fields[f].kind != FieldKind::Text)
                continue;
            // Values "ab", null and "abcd" give 4; a column of nulls, or no rows, gives 1.
            std::size_t longest = 1;
            for (const PacketRow& r : packet.rows)
                if (r.values[f].Type() == VarType::Text)
                    longest = std::max(longest, Utf8Length(r.values[f].TextRef()));
            packet.fields[f].size = static_cast<int>(longest);
        }
    }
    return packet;
}

} // namespace atesql
