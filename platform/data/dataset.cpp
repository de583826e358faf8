/*
 * Keeps rows in memory with one cursor, and edits them through a separate buffer that reaches the
 * rows only on Post. Posts and deletes also feed a change log, from which Delta builds the update
 * packet and CancelUpdates restores the earlier rows. Attached data sources are told of state, row
 * and field changes unless controls are disabled. A field write needs Edit, Insert or Append
 * before it, and Post or Cancel settles it; cursor moves post a pending edit first. While a row is
 * being displayed, calls that would move the cursor or change the rows fail.
 */
#include "platform/data/dataset.h"

#include <algorithm>
#include <cstdint>

#include "platform/data/change_log.h"
#include "platform/data/dataset_values.h"
#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"

const char* DataSetStateName(TDataSetState state) {
    switch (state) {
    case TDataSetState::dsInactive:
        return "dsInactive";
    case TDataSetState::dsBrowse:
        return "dsBrowse";
    case TDataSetState::dsEdit:
        return "dsEdit";
    case TDataSetState::dsInsert:
        return "dsInsert";
    }
    return "?";
}

namespace {
// Rows keep their relative order by a key: spaced at load, halved between neighbours on insert,
// renumbered when two neighbours meet. A deleted row keeps its key in the change log, so that
// cancelling the updates puts it back where it was without positions having to be tracked.
constexpr std::int64_t kKeyGap = std::int64_t{1} << 20;

// CurrentValue returns a reference, so its null must be an object that outlives the call.
const Variant kNull;

// The id ties a row to its change log entry and the key gives its place among live and deleted
// rows; `values` follows the field order.
struct Row {
    std::uint64_t id = 0;
    std::int64_t key = 0;
    std::vector<Variant> values;
};

// Splits at semicolons, trims spaces and skips empty pieces: "CDCIA; NRVOO;" gives "CDCIA" and
// "NRVOO".
std::vector<std::string> SplitKeys(const std::string& keyFields) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= keyFields.size()) {
        std::size_t stop = keyFields.find(';', start);
        if (stop == std::string::npos)
            stop = keyFields.size();
        std::string key = keyFields.substr(start, stop - start);
        std::size_t a = key.find_first_not_of(' '), b = key.find_last_not_of(' ');
        if (a != std::string::npos)
            keys.push_back(key.substr(a, b - a + 1));
        start = stop + 1;
    }
    return keys;
}
} // namespace

struct TClientDataSet::Impl {
    explicit Impl(TClientDataSet& owner) : self(owner) {}

    TClientDataSet& self;
    std::vector<std::unique_ptr<TField>> fields;
    bool dynamicFields = false; // taken from the last packet, replaced by the next one

    TDataSetState state = TDataSetState::dsInactive;
    std::vector<Row> rows;
    // Index into `rows` of the current row; 0 when there are none, so it must not be used before
    // `rows` is known to have one.
    int cur = 0;
    // Kept apart from `cur`: standing on the last row is not yet the end. `eof` comes on when a
    // step goes past it, which lets a loop up to Eof visit the last row too.
    bool bof = true, eof = true;
    std::vector<Variant> buffer; // the row being edited or inserted
    // Where the new row will go in `rows`. It is not there until Post, so until then positions
    // from here on are shown one further down.
    int insertPos = 0;
    // Tells Cancel whether to return to the last row or to the row the insert stood before.
    bool appending = false;
    // Starts at 1, so that 0 can stand for "no current row" in CancelUpdates.
    std::uint64_t nextId = 1;

    ChangeLog log;
    bool logChanges = true;

    // Counts nested DisableControls calls; notifications flow again when it is back at 0.
    int disableCount = 0;
    std::vector<TDataSource*> sources;

    std::vector<int> displayRows; // shown rows being displayed, innermost last

    // Messages ---------------------------------------------------------------------------
    std::string Who() const { return self.Name().empty() ? "Data set" : self.Name(); }
    [[noreturn]] void Fail(const std::string& what) const {
        // Callers rely on this not returning: many use the index or pointer they have just tested
        // right after the call.
        throw EDatabaseError(Who() + ": " + what);
    }
    void CheckActive(const char* action) const {
        if (state == TDataSetState::dsInactive)
            Fail(std::string("cannot ") + action + ", the data set is closed");
    }
    // The fields show another row while it is painted: nothing may change under it.
    void CheckNotDisplaying(const char* action) const {
        if (!displayRows.empty())
            Fail(std::string("cannot ") + action + " while row " +
                 std::to_string(displayRows.back()) + " is being displayed");
    }

    // Events and notifications ----------------------------------------------------------
    void Fire(const Event& event) {
        // Handlers receive the set itself and may change it, even its state, which is why Post and
        // Cancel test the state again after firing.
        if (event)
            event(self);
    }
    template <class Call> void ForSources(Call call) {
        // Notifications held back here are dropped, not queued; EnableControls makes up for them
        // with one refresh.
        if (disableCount > 0)
            return;
        // A call may attach or detach sources. The copy keeps the loop valid, and the search skips
        // a source that was detached by an earlier call.
        std::vector<TDataSource*> copy = sources;
        for (TDataSource* source : copy)
            if (std::find(sources.begin(), sources.end(), source) != sources.end())
                call(*source);
    }
    void NotifyDataSet() {
        ForSources([](TDataSource& s) { s.NotifyDataSetChanged(); });
    }
    void SetState(TDataSetState next) {
        if (state == next)
            return;
        // The state changes before the sources are told, so they read the new one.
        state = next;
        ForSources([](TDataSource& s) { s.NotifyStateChange(); });
    }
    void CheckBrowseMode() {
        // Post may raise an error, for instance for an empty required field; the move that asked
        // for it is then not made.
        if (::Editing(state))
            self.Post();
    }

    // Moves to `target` with the scroll events when the row changes; the flags are set either way.
    void ScrollTo(int target, bool newBof, bool newEof) {
        // Without a change of row there are no scroll events and no refresh. This is the path of
        // Next on the last row, which only sets `eof`.
        if (target == cur) {
            bof = newBof;
            eof = newEof;
            return;
        }
        Fire(self.BeforeScroll);
        cur = target;
        bof = newBof;
        eof = newEof;
        NotifyDataSet();
        Fire(self.AfterScroll);
    }

    // Order keys --------------------------------------------------------------------------
    std::int64_t KeyAt(std::size_t pos) {
        // Gives a key for a row that is about to stand at `pos`. Between keys 0 and 1048576 the
        // result is 524288; before the first or after the last row it is one full gap away.
        if (rows.empty())
            return 0;
        if (pos == 0)
            return rows.front().key - kKeyGap;
        if (pos >= rows.size())
            return rows.back().key + kKeyGap;
        // Two keys less than 2 apart leave no whole number between them. Renumbering changes the
        // keys in place, so they are read again below.
        if (rows[pos].key - rows[pos - 1].key < 2)
            Renumber();
        return rows[pos - 1].key + (rows[pos].key - rows[pos - 1].key) / 2;
    }
    void Renumber() {
        // Collects pointers to the keys of the live rows and of the deleted ones in the log, sorts
        // them by value and writes evenly spaced numbers through them. Leaving out the deleted
        // ones would lose their place relative to the live rows. Neither container may change
        // while the pointers are in use.
        std::vector<std::int64_t*> keys;
        keys.reserve(rows.size() + log.All().size());
        for (Row& row : rows)
            keys.push_back(&row.key);
        for (RowChange& change : log.All())
            if (change.op == ChangeOp::Deleted)
                keys.push_back(&change.orderKey);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const std::int64_t* a, const std::int64_t* b) { return *a < *b; });
        std::int64_t next = 0;
        for (std::int64_t* key : keys) {
            *key = next;
            next += kKeyGap;
        }
    }

    // Loading -----------------------------------------------------------------------------
    struct Prepared {
        // True when the packet's fields, in `defs`, are to become the fields of the set.
        bool takeFields = false;
        std::vector<FieldDef> defs;
        std::vector<Row> rows;
    };

    // Checks the packet and builds the rows from it, moving its values out. The set's own fields
    // and rows are not touched; only `nextId` advances.
    Prepared Prepare(DataPacket&& packet) {
        if (packet.isDelta)
            Fail("a delta cannot be loaded as data");
        try {
            packet.Validate();
        } catch (const EPacketError& e) {
            Fail("the data packet was refused: " + e.Message());
        }
        Prepared out;
        // Fields added by AddField stay and the packet has to fit them; fields taken from an
        // earlier packet may be replaced.
        out.takeFields = fields.empty() || dynamicFields;
        if (out.takeFields) {
            // FieldIndex finds the first match without regard to case, so for the fields "A" and
            // "a" the second gives 0 instead of 1 and is refused.
            for (std::size_t i = 0; i < packet.fields.size(); ++i)
                if (packet.FieldIndex(packet.fields[i].name) != static_cast<int>(i))
                    Fail("the data packet was refused: field " + packet.fields[i].name +
                         " comes twice");
            out.defs = packet.fields;
        } else {
            out.defs = self.FieldDefs();
        }

        // Where each field of the set comes from, and whether its values need checking
        // against the set's definition (the packet's own was checked by Validate).
        const std::size_t width = out.defs.size();
        std::vector<int> from(width);
        std::vector<char> check(width, 0);
        // Stays true only when the packet's columns are those of the set, in the same order; each
        // row's values can then be moved as a whole.
        bool direct = packet.fields.size() == width;
        bool anyCheck = false;
        for (std::size_t i = 0; i < width; ++i) {
            // -1 marks a field the packet does not have. Packet columns the set does not know are
            // mapped nowhere and so are left out.
            from[i] = out.takeFields ? static_cast<int>(i) : packet.FieldIndex(out.defs[i].name);
            if (from[i] != static_cast<int>(i))
                direct = false;
            if (from[i] < 0)
                continue;
            const FieldDef& given = packet.fields[from[i]];
            const FieldDef& wanted = out.defs[i];
            // A text column needs no check when the packet's own limit is at least as strict. For
            // a wanted size of 10, a given size of 5 is enough; 20, or 0 for no limit, has the
            // values checked one by one.
            bool same =
                given.kind == wanted.kind && (wanted.kind != FieldKind::Text || wanted.size == 0 ||
                                              (given.size > 0 && given.size <= wanted.size));
            check[i] = same ? 0 : 1;
            anyCheck = anyCheck || !same;
        }
        if (anyCheck) {
            std::string why;
            for (std::size_t r = 0; r < packet.rows.size(); ++r) {
                for (std::size_t i = 0; i < width; ++i) {
                    if (!check[i])
                        continue;
                    Variant& value = packet.rows[r].values[from[i]];
                    // The value is first adapted in place and then tested. A failed adaptation
                    // leaves `why` empty, so the message is built here.
                    if (!AdaptLoadedValue(value, out.defs[i]) ||
                        !ValueFitsField(value, out.defs[i], why)) {
                        if (why.empty())
                            why = "field " + out.defs[i].name + " (" +
                                  FieldKindName(out.defs[i].kind) + ") cannot hold " +
                                  value.DebugString();
                        Fail("the data packet was refused: row " + std::to_string(r + 1) + ": " +
                             why);
                    }
                }
            }
        }

        out.rows.reserve(packet.rows.size());
        std::int64_t key = 0;
        for (PacketRow& given : packet.rows) {
            Row row;
            // Ids run on from one load to the next, so an id from an earlier load does not come
            // back for another row.
            row.id = nextId++;
            row.key = key;
            key += kKeyGap;
            if (direct) {
                row.values = std::move(given.values);
            } else {
                // Fields missing from the packet keep the default value they get here.
                row.values.resize(width);
                for (std::size_t i = 0; i < width; ++i)
                    if (from[i] >= 0)
                        row.values[i] = std::move(given.values[from[i]]);
            }
            out.rows.push_back(std::move(row));
        }
        return out;
    }

    // Takes over data that Prepare has accepted. A pending edit belongs to the rows being
    // replaced, so it is cancelled, not posted.
    void Load(Prepared&& prepared) {
        if (::Editing(state))
            self.Cancel();
        Fire(self.BeforeOpen);
        // When the definitions are the same the TField objects are kept, so references to them and
        // their settings survive a reload of the same shape.
        if (prepared.takeFields && (fields.empty() || self.FieldDefs() != prepared.defs)) {
            fields.clear();
            for (std::size_t i = 0; i < prepared.defs.size(); ++i)
                fields.push_back(
                    std::make_unique<TField>(self, prepared.defs[i], static_cast<int>(i)));
            dynamicFields = true;
        }
        rows = std::move(prepared.rows);
        log.Clear();
        buffer.clear();
        cur = 0;
        bof = true;
        eof = rows.empty();
        SetState(TDataSetState::dsBrowse);
        // Needed besides SetState, which tells the sources nothing when the set was already in
        // browse state.
        NotifyDataSet();
        Fire(self.AfterOpen);
        Fire(self.AfterScroll);
    }

    void StartInsert(bool append) {
        CheckActive(append ? "append" : "insert");
        // A pending row is posted first, which can move the cursor and add a row, so the position
        // is worked out only afterwards.
        CheckBrowseMode();
        Fire(self.BeforeInsert);
        Fire(self.BeforeScroll);
        const bool oldBof = bof, oldEof = eof;
        appending = append;
        // An insert goes before the current row: with five rows and `cur` at 2 it takes position
        // 2, while an append takes 5. `cur` itself does not move until Post.
        insertPos = append || rows.empty() ? static_cast<int>(rows.size()) : cur;
        buffer.assign(fields.size(), Variant());
        bof = eof = false;
        SetState(TDataSetState::dsInsert);
        try {
            // Runs in insert state, so that the handler can write default values into the buffer.
            Fire(self.OnNewRecord);
        } catch (...) {
            // A new row whose defaults cannot be set is not kept.
            buffer.clear();
            bof = oldBof;
            eof = oldEof;
            SetState(TDataSetState::dsBrowse);
            NotifyDataSet();
            throw;
        }
        NotifyDataSet();
        Fire(self.AfterInsert);
        Fire(self.AfterScroll);
    }
};

TClientDataSet::TClientDataSet(TComponent* owner, std::string name)
    : TComponent(owner, std::move(name)), impl_(std::make_unique<Impl>(*this)) {}

TClientDataSet::~TClientDataSet() {
    // A copy, so that the loop does not depend on the list staying unchanged while the sources are
    // told.
    std::vector<TDataSource*> sources = impl_->sources;
    for (TDataSource* source : sources)
        source->DataSetGone();
}

// Fields ---------------------------------------------------------------------------------

TField& TClientDataSet::AddField(const std::string& name, FieldKind kind, int size) {
    // Stored rows have one value per field, so a field added to an open set would leave them too
    // short.
    if (impl_->state != TDataSetState::dsInactive)
        impl_->Fail("cannot add field " + name + " while the data set is open");
    if (name.empty())
        impl_->Fail("a field needs a name");
    if (impl_->dynamicFields) {
        impl_->fields.clear(); // fields of the last packet give way to designed ones
        impl_->dynamicFields = false;
    }
    if (FindField(name))
        impl_->Fail("field " + name + " exists already");
    if (size < 0)
        impl_->Fail("field " + name + " cannot have a negative size");
    FieldDef def{name, kind, kind == FieldKind::Text ? size : 0};
    // The field's index is its position in this list, and the same number finds its value in the
    // rows and in the buffer.
    impl_->fields.push_back(
        std::make_unique<TField>(*this, std::move(def), static_cast<int>(impl_->fields.size())));
    return *impl_->fields.back();
}

int TClientDataSet::FieldCount() const {
    return static_cast<int>(impl_->fields.size());
}

TField& TClientDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        impl_->Fail("there is no field number " + std::to_string(index));
    return *impl_->fields[index];
}

TField& TClientDataSet::FieldByName(const std::string& name) const {
    TField* field = FindField(name);
    // Unlike FindField, a missing name is an error here, so callers can use the result without a
    // test.
    if (!field)
        impl_->Fail("field '" + name + "' not found");
    return *field;
}

TField* TClientDataSet::FindField(const std::string& name) const {
    for (const auto& field : impl_->fields)
        if (SameText(field->FieldName(), name))
            return field.get();
    return nullptr;
}

std::vector<FieldDef> TClientDataSet::FieldDefs() const {
    std::vector<FieldDef> defs;
    defs.reserve(impl_->fields.size());
    for (const auto& field : impl_->fields)
        defs.push_back(field->Def());
    return defs;
}

// Data -----------------------------------------------------------------------------------

void TClientDataSet::SetData(const Variant& packet) {
    if (packet.Type() != VarType::Packet)
        impl_->Fail("cannot load " + packet.DebugString() + " (" + VarTypeName(packet.Type()) +
                    "): it is not a data packet");
    SetData(packet.AsPacket());
}

void TClientDataSet::SetData(const DataPacket& packet) {
    // Copies the packet, because the overload below moves the values out of the one it is given.
    SetData(DataPacket(packet));
}

void TClientDataSet::SetData(DataPacket&& packet) {
    impl_->CheckNotDisplaying("load data");
    // Everything is checked before anything changes, so a refused packet leaves the set as it was.
    Impl::Prepared prepared = impl_->Prepare(std::move(packet));
    impl_->Load(std::move(prepared));
}

Variant TClientDataSet::Data() const {
    // A closed set gives an empty Variant, not a packet without rows.
    if (impl_->state == TDataSetState::dsInactive)
        return {};
    DataPacket packet;
    packet.fields = FieldDefs();
    packet.rows.reserve(impl_->rows.size());
    // Takes the posted rows only: what stands in the edit buffer is not included. The rows carry
    // no change status; that is left to Delta.
    for (const Row& row : impl_->rows) {
        PacketRow out;
        out.values = row.values;
        packet.rows.push_back(std::move(out));
    }
    return Variant(std::move(packet));
}

void TClientDataSet::Open() {
    impl_->CheckNotDisplaying("open");
    // Opening an open set does nothing, so its rows and its log are not lost. A closed set opens
    // without rows, with the fields it already has.
    if (impl_->state != TDataSetState::dsInactive)
        return;
    impl_->Fire(BeforeOpen);
    impl_->rows.clear();
    impl_->log.Clear();
    impl_->cur = 0;
    impl_->bof = impl_->eof = true;
    impl_->SetState(TDataSetState::dsBrowse);
    impl_->NotifyDataSet();
    impl_->Fire(AfterOpen);
    impl_->Fire(AfterScroll);
}

void TClientDataSet::Close() {
    impl_->CheckNotDisplaying("close");
    if (impl_->state == TDataSetState::dsInactive)
        return;
    impl_->Fire(BeforeClose);
    // A pending edit and the logged changes are dropped without a post; callers who want them must
    // save first. The fields stay for the next opening.
    impl_->buffer.clear();
    impl_->rows.clear();
    impl_->log.Clear();
    impl_->cur = 0;
    impl_->bof = impl_->eof = true;
    impl_->SetState(TDataSetState::dsInactive);
    impl_->Fire(AfterClose);
}

bool TClientDataSet::Active() const {
    return impl_->state != TDataSetState::dsInactive;
}
TDataSetState TClientDataSet::State() const {
    return impl_->state;
}

// Editing --------------------------------------------------------------------------------

void TClientDataSet::Append() {
    impl_->CheckNotDisplaying("append");
    impl_->StartInsert(true);
}
void TClientDataSet::Insert() {
    impl_->CheckNotDisplaying("insert");
    impl_->StartInsert(false);
}

void TClientDataSet::Edit() {
    impl_->CheckNotDisplaying("edit");
    Impl& d = *impl_;
    d.CheckActive("edit");
    // A second Edit, or an Edit during an insert, goes on with the same buffer.
    if (::Editing(d.state))
        return;
    if (d.rows.empty())
        d.Fail("cannot edit, the data set is empty");
    d.Fire(BeforeEdit);
    // The stored row stays untouched while the copy is edited: Post needs it as the values before
    // the change, and Cancel only has to drop the copy.
    d.buffer = d.rows[d.cur].values;
    d.SetState(TDataSetState::dsEdit);
    d.Fire(AfterEdit);
}

void TClientDataSet::Post() {
    impl_->CheckNotDisplaying("post");
    Impl& d = *impl_;
    if (!::Editing(d.state))
        return;
    // Controls write the text they hold before the row is checked.
    d.ForSources([](TDataSource& s) { s.NotifyUpdateData(); });
    // The controls' handlers may have posted or cancelled the row meanwhile, and the buffer would
    // then be empty.
    if (!::Editing(d.state))
        return;
    d.Fire(BeforePost);
    if (!::Editing(d.state))
        return; // the handler cancelled
    // Checked before anything is stored, so after a failure the set is still in edit or insert
    // state with the buffer intact and the user can go on.
    for (const auto& field : d.fields)
        if (field->Required() && d.buffer[field->Index()].IsNull())
            throw EDatabaseError("Field '" + field->DisplayLabel() + "' must have a value");

    if (d.state == TDataSetState::dsInsert) {
        Row row;
        row.id = d.nextId++;
        // Must come before the row goes into `rows`, because KeyAt looks at the neighbours of the
        // free position and may renumber them.
        row.key = d.KeyAt(static_cast<std::size_t>(d.insertPos));
        row.values = std::move(d.buffer);
        // The log takes its copy before the row is moved into `rows`.
        if (d.logChanges)
            d.log.RecordInsert(row.id, row.values);
        d.rows.insert(d.rows.begin() + d.insertPos, std::move(row));
        d.cur = d.insertPos;
    } else {
        Row& row = d.rows[d.cur];
        // A row already in the log stays truthful even while logging is off.
        if (d.logChanges || d.log.Contains(row.id))
            d.log.RecordPost(row.id, row.values, d.buffer);
        row.values = std::move(d.buffer);
    }
    d.buffer.clear();
    // The cursor stands on a stored row, so neither flag holds, even if it is the first or the
    // last.
    d.bof = d.eof = false;
    d.SetState(TDataSetState::dsBrowse);
    d.NotifyDataSet();
    d.Fire(AfterPost);
}

void TClientDataSet::Cancel() {
    impl_->CheckNotDisplaying("cancel");
    Impl& d = *impl_;
    if (!::Editing(d.state))
        return;
    d.Fire(BeforeCancel);
    if (!::Editing(d.state))
        return;
    const bool wasInsert = d.state == TDataSetState::dsInsert;
    // For an edit this is all there is to undo, as the stored row was never changed; the cursor
    // and flags stay as they are.
    d.buffer.clear();
    if (wasInsert) {
        // Back to the row the insert stood before, or the last row after an append.
        const int count = static_cast<int>(d.rows.size());
        // With three rows, an insert begun at position 1 returns to 1 and a cancelled append to 2.
        // Without rows this gives -1, which is set back to 0 below.
        d.cur = d.appending ? count - 1 : std::min(d.insertPos, count - 1);
        if (d.cur < 0)
            d.cur = 0;
        d.bof = d.eof = d.rows.empty();
    }
    d.SetState(TDataSetState::dsBrowse);
    d.NotifyDataSet();
    d.Fire(AfterCancel);
    if (wasInsert)
        d.Fire(AfterScroll);
}

void TClientDataSet::Delete() {
    impl_->CheckNotDisplaying("delete");
    Impl& d = *impl_;
    d.CheckActive("delete");
    if (d.state == TDataSetState::dsInsert) {
        Cancel(); // the new row was never stored
        return;
    }
    if (d.rows.empty())
        d.Fail("cannot delete, the data set is empty");
    d.Fire(BeforeDelete);
    d.Fire(BeforeScroll);
    // Taken only after the events, because a handler could change `rows` and leave an earlier
    // reference invalid.
    Row& row = d.rows[d.cur];
    if (d.logChanges || d.log.Contains(row.id))
        d.log.RecordDelete(row.id, row.key, std::move(row.values));
    const bool wasLast = d.cur == static_cast<int>(d.rows.size()) - 1;
    d.rows.erase(d.rows.begin() + d.cur);
    // In the middle the next row slides into place and `cur` stays. After deleting the last of
    // three rows `cur` goes from 2 to 1 and `eof` is set, so a loop that deletes up to Eof ends.
    if (wasLast && d.cur > 0)
        --d.cur;
    d.buffer.clear();
    d.bof = d.rows.empty();
    d.eof = d.rows.empty() || wasLast;
    d.SetState(TDataSetState::dsBrowse);
    d.NotifyDataSet();
    d.Fire(AfterDelete);
    d.Fire(AfterScroll);
}

// Navigation -----------------------------------------------------------------------------

void TClientDataSet::First() {
    impl_->CheckNotDisplaying("move");
    Impl& d = *impl_;
    d.CheckActive("move");
    d.CheckBrowseMode();
    if (d.rows.empty())
        return;
    // Sets `bof` even when the cursor is already on the first row; ScrollTo then fires no events.
    d.ScrollTo(0, true, false);
}

void TClientDataSet::Last() {
    impl_->CheckNotDisplaying("move");
    Impl& d = *impl_;
    d.CheckActive("move");
    d.CheckBrowseMode();
    if (d.rows.empty())
        return;
    d.ScrollTo(static_cast<int>(d.rows.size()) - 1, false, true);
}

void TClientDataSet::Next() {
    MoveBy(1);
}
void TClientDataSet::Prior() {
    MoveBy(-1);
}

int TClientDataSet::MoveBy(int distance) {
    impl_->CheckNotDisplaying("move");
    Impl& d = *impl_;
    d.CheckActive("move");
    d.CheckBrowseMode();
    if (d.rows.empty()) {
        // Without rows both ends hold at once, and no scroll event is fired.
        d.bof = d.eof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    // The sum is made in a wider type so that a very large distance cannot overflow before it is
    // clamped.
    const long long last = static_cast<long long>(d.rows.size()) - 1;
    const long long wanted = static_cast<long long>(d.cur) + distance;
    const int target = static_cast<int>(std::clamp(wanted, 0LL, last));
    const int moved = target - d.cur;
    // With five rows and `cur` at 3, a distance of 4 wants row 7, lands on 4, sets `eof` and
    // returns 1. A distance of 1 lands on 4 too, but without `eof`. When nothing moved, the flag
    // of the opposite end is kept, so a single row can have both.
    if (distance > 0)
        d.ScrollTo(target, moved == 0 && d.bof, wanted > last);
    else
        d.ScrollTo(target, wanted < 0, moved == 0 && d.eof);
    return moved;
}

int TClientDataSet::RecNo() const {
    const Impl& d = *impl_;
    if (d.state == TDataSetState::dsInactive)
        return 0;
    // The new row already counts at the place it will take, though it is not stored yet.
    if (d.state == TDataSetState::dsInsert)
        return d.insertPos + 1;
    return d.rows.empty() ? 0 : d.cur + 1;
}

void TClientDataSet::SetRecNo(int recNo) {
    impl_->CheckNotDisplaying("move");
    Impl& d = *impl_;
    d.CheckActive("move");
    // Posting comes before the range test, so a row just inserted can already be addressed.
    d.CheckBrowseMode();
    if (recNo < 1 || recNo > static_cast<int>(d.rows.size()))
        d.Fail("there is no row " + std::to_string(recNo) + " among " +
               std::to_string(d.rows.size()));
    d.ScrollTo(recNo - 1, false, false);
}

int TClientDataSet::RecordCount() const {
    // Counts stored rows only; RowsShown adds the row being inserted.
    return impl_->state == TDataSetState::dsInactive ? 0 : static_cast<int>(impl_->rows.size());
}

bool TClientDataSet::IsEmpty() const {
    return impl_->rows.empty() && impl_->state != TDataSetState::dsInsert;
}

bool TClientDataSet::Eof() const {
    if (impl_->state == TDataSetState::dsInactive)
        return true;
    // The row being inserted is a current row, so neither end holds meanwhile, whatever the flags
    // say.
    return impl_->state != TDataSetState::dsInsert && impl_->eof;
}

bool TClientDataSet::Bof() const {
    if (impl_->state == TDataSetState::dsInactive)
        return true;
    return impl_->state != TDataSetState::dsInsert && impl_->bof;
}

bool TClientDataSet::Locate(const std::string& keyFields, const Variant& values,
                            TLocateOptions options) {
    impl_->CheckNotDisplaying("locate");
    Impl& d = *impl_;
    d.CheckActive("locate");
    // A pending edit is posted even if the search then finds nothing.
    d.CheckBrowseMode();
    std::vector<std::string> names = SplitKeys(keyFields);
    if (names.empty())
        d.Fail("Locate needs at least one key field");
    std::vector<const TField*> keys;
    keys.reserve(names.size());
    for (const std::string& name : names)
        keys.push_back(&FieldByName(name));

    std::vector<Variant> wanted;
    // Several keys need an array with one value for each, in the order of the names; a single key
    // takes a plain value or an array of one.
    if (values.Type() == VarType::Array) {
        if (values.Count() != keys.size())
            d.Fail("Locate on " + keyFields + " needs " + std::to_string(keys.size()) +
                   " values, not " + std::to_string(values.Count()));
        wanted = values.AsArray();
    } else {
        if (keys.size() != 1)
            d.Fail("Locate on " + keyFields + " needs an array of " + std::to_string(keys.size()) +
                   " values");
        wanted.push_back(values);
    }
    // Keys in the form the rows hold them; texts folded once when case does not count.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k]->Kind() == FieldKind::Text) {
            if (wanted[k].IsNull())
                continue;
            std::string text = wanted[k].AsString();
            wanted[k] = Variant(options.caseInsensitive ? FoldCase(text) : text);
        } else {
            // Converted once before the search, so that the comparison with the rows is between
            // values of the same kind.
            wanted[k] = ConvertForField(wanted[k], keys[k]->Def());
        }
    }
    auto matches = [&](const Row& row) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Variant& have = row.values[keys[k]->Index()];
            const Variant& want = wanted[k];
            // Null matches only null, with or without the partial option.
            if (want.IsNull() || have.IsNull()) {
                if (want.IsNull() != have.IsNull())
                    return false;
                continue;
            }
            // Other kinds are compared as whole values; the two options apply to texts alone.
            if (keys[k]->Kind() != FieldKind::Text) {
                if (have != want)
                    return false;
                continue;
            }
            std::string text =
                options.caseInsensitive ? FoldCase(have.AsString()) : have.AsString();
            const std::string& key = want.AsString();
            // A partial key has to be the start of the text: "RE" finds "REC", and "RECI" does
            // not.
            if (options.partialKey
                    ? text.compare(0, key.size(), key) != 0 || text.size() < key.size()
                    : text != key)
                return false;
        }
        return true;
    };
    // Searches the stored rows from the top without moving the cursor, so the first match wins and
    // a failed search leaves the position as it was.
    for (std::size_t r = 0; r < d.rows.size(); ++r) {
        if (matches(d.rows[r])) {
            d.ScrollTo(static_cast<int>(r), false, false);
            return true;
        }
    }
    return false;
}

// Change log -----------------------------------------------------------------------------

bool TClientDataSet::LogChanges() const {
    return impl_->logChanges;
}
void TClientDataSet::SetLogChanges(bool log) {
    // Only later posts and deletes are affected. Entries already in the log stay, and further
    // changes to their rows are still recorded.
    impl_->logChanges = log;
}
int TClientDataSet::ChangeCount() const {
    return impl_->log.Count();
}

Variant TClientDataSet::Delta() const {
    DataPacket delta;
    delta.isDelta = true;
    delta.fields = FieldDefs();
    // Rows come in the order they were first changed, not in display order. Each carries what
    // Validate asks of a delta: no original values for an insert, both sets for a modification.
    // The log stays as it is.
    for (const RowChange& change : impl_->log.All()) {
        PacketRow row;
        switch (change.op) {
        case ChangeOp::Inserted:
            row.status = RowStatus::Inserted;
            row.values = change.current;
            break;
        case ChangeOp::Modified:
            row.status = RowStatus::Modified;
            row.values = change.current;
            row.original = change.original;
            break;
        case ChangeOp::Deleted:
            row.status = RowStatus::Deleted;
            row.original = change.original;
            break;
        }
        delta.rows.push_back(std::move(row));
    }
    return Variant(std::move(delta));
}

void TClientDataSet::MergeChangeLog() {
    impl_->CheckNotDisplaying("merge the change log");
    // The rows already hold the new values, so forgetting the log is enough to make them the base
    // for later changes.
    impl_->log.Clear();
}

void TClientDataSet::CancelUpdates() {
    impl_->CheckNotDisplaying("cancel the updates");
    Impl& d = *impl_;
    if (::Editing(d.state))
        Cancel();
    if (d.log.Empty())
        return;
    // Remembered by id, because positions shift when inserted rows go and deleted ones return.
    const std::uint64_t currentId = d.rows.empty() ? 0 : d.rows[d.cur].id;
    std::vector<Row> restored;
    restored.reserve(d.rows.size() + d.log.All().size());
    bool anyDeleted = false;
    for (Row& row : d.rows) {
        const RowChange* change = d.log.Find(row.id);
        // Rows without an entry stay, modified ones get their original values back. Values are
        // moved out of `rows` here, so the list is only usable again once it is replaced below.
        if (!change) {
            restored.push_back(std::move(row));
        } else if (change->op == ChangeOp::Modified) {
            row.values = change->original;
            restored.push_back(std::move(row));
        } // inserted rows go
    }
    for (const RowChange& change : d.log.All()) {
        if (change.op != ChangeOp::Deleted)
            continue;
        // The row returns with its former id and key; the key is what puts it back between its old
        // neighbours.
        restored.push_back(Row{change.rowId, change.orderKey, change.original});
        anyDeleted = true;
    }
    // The surviving rows are still in key order, so sorting is needed only when deleted rows were
    // added at the end.
    if (anyDeleted)
        std::stable_sort(restored.begin(), restored.end(),
                         [](const Row& a, const Row& b) { return a.key < b.key; });
    d.rows = std::move(restored);
    d.log.Clear();
    // Stay on the same row when it is still there.
    int position = -1;
    for (std::size_t r = 0; r < d.rows.size() && currentId != 0; ++r)
        if (d.rows[r].id == currentId)
            position = static_cast<int>(r);
    // If the row is gone, the old position is kept as far as the rows reach. An empty set gives
    // -1, which becomes 0 on the next step.
    if (position < 0)
        position = std::min(d.cur, static_cast<int>(d.rows.size()) - 1);
    d.cur = std::max(position, 0);
    d.bof = d.eof = d.rows.empty();
    d.NotifyDataSet();
}

void TClientDataSet::EmptyDataSet() {
    impl_->CheckNotDisplaying("empty the data set");
    Impl& d = *impl_;
    d.CheckActive("empty");
    // Unlike Delete, this records nothing: the log is emptied as well, so Delta reports no
    // deletions afterwards. A pending edit is dropped and the set stays open.
    d.buffer.clear();
    d.rows.clear();
    d.log.Clear();
    d.cur = 0;
    d.bof = d.eof = true;
    d.SetState(TDataSetState::dsBrowse);
    d.NotifyDataSet();
}

// Controls -------------------------------------------------------------------------------

void TClientDataSet::DisableControls() {
    ++impl_->disableCount;
}

void TClientDataSet::EnableControls() {
    Impl& d = *impl_;
    // A surplus call is ignored; below zero the count would upset the next pair of calls.
    if (d.disableCount == 0)
        return;
    if (--d.disableCount > 0)
        return;
    // Everything missed while controls were disabled is made good by one round of notices.
    d.ForSources([](TDataSource& s) {
        s.NotifyStateChange(); // only when the state differs from what it was told
        s.NotifyDataSetChanged();
    });
}

bool TClientDataSet::ControlsDisabled() const {
    return impl_->disableCount > 0;
}

int TClientDataSet::RowsShown() const {
    const Impl& d = *impl_;
    if (d.state == TDataSetState::dsInactive)
        return 0;
    return static_cast<int>(d.rows.size()) + (d.state == TDataSetState::dsInsert ? 1 : 0);
}

const Variant& TClientDataSet::ShownValue(int rowNo, int fieldIndex) const {
    const Impl& d = *impl_;
    if (rowNo < 1 || rowNo > RowsShown())
        d.Fail("there is no row " + std::to_string(rowNo) + " shown");
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        d.Fail("there is no field number " + std::to_string(fieldIndex));
    int index = rowNo - 1;
    // With stored rows A, B, C and an insert at position 1, the rows shown are A, new, B, C. Row 3
    // has index 2, which lies after the new row and is lowered to 1, giving B.
    if (d.state == TDataSetState::dsInsert) {
        if (index == d.insertPos)
            return d.buffer[fieldIndex];
        if (index > d.insertPos)
            --index;
    } else if (d.state == TDataSetState::dsEdit && index == d.cur) {
        return d.buffer[fieldIndex];
    }
    return d.rows[index].values[fieldIndex];
}

void TClientDataSet::BeginDisplayRow(int rowNo) {
    Impl& d = *impl_;
    if (rowNo < 1 || rowNo > RowsShown())
        d.Fail("cannot display row " + std::to_string(rowNo) + ", " + std::to_string(RowsShown()) +
               " rows are shown");
    // A stack, so that painting one row may paint another within it. Each call needs its
    // EndDisplayRow, or the set goes on refusing moves and changes.
    d.displayRows.push_back(rowNo);
}

void TClientDataSet::EndDisplayRow() {
    if (!impl_->displayRows.empty())
        impl_->displayRows.pop_back();
}

bool TClientDataSet::DisplayingRow() const {
    return !impl_->displayRows.empty();
}

int TClientDataSet::DisplayRowNo() const {
    // Outside painting this is the current row's number, so callers need not tell the two cases
    // apart.
    return impl_->displayRows.empty() ? RecNo() : impl_->displayRows.back();
}

const Variant& TClientDataSet::CurrentValue(int fieldIndex) const {
    const Impl& d = *impl_;
    if (fieldIndex < 0 || fieldIndex >= FieldCount())
        d.Fail("there is no field number " + std::to_string(fieldIndex));
    // The row being painted goes before the current one, so fields give its values without the
    // cursor moving. The reference returned is good only until the rows or the buffer change.
    if (!d.displayRows.empty())
        return ShownValue(d.displayRows.back(), fieldIndex);
    switch (d.state) {
    case TDataSetState::dsInactive:
        return kNull;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        return d.buffer[fieldIndex];
    case TDataSetState::dsBrowse:
        break;
    }
    return d.rows.empty() ? kNull : d.rows[d.cur].values[fieldIndex];
}

void TClientDataSet::CheckWritable(const TField& field) const {
    const Impl& d = *impl_;
    // The index of a field from another set would point at an unrelated value in this buffer.
    if (&field.DataSet() != this)
        d.Fail("field " + field.FieldName() + " belongs to another set");
    if (!d.displayRows.empty())
        d.Fail("cannot change field " + field.FieldName() + " while row " +
               std::to_string(d.displayRows.back()) + " is being displayed");
    if (!::Editing(d.state))
        d.Fail("cannot change field " + field.FieldName() +
               ", the data set is not in edit or insert state");
    if (field.ReadOnly())
        d.Fail("field " + field.FieldName() + " is read-only");
}

void TClientDataSet::WriteValue(TField& field, const Variant& value) {
    Impl& d = *impl_;
    CheckWritable(field);
    std::string why;
    // Nothing is converted at this level: the value must already have the field's kind, and a
    // refused one leaves the buffer as it was.
    if (!ValueFitsField(value, field.Def(), why))
        throw EDatabaseError("Value refused: " + why);
    Variant& slot = d.buffer[field.Index()];
    // An equal value raises no event, so a handler that writes the same value back does not call
    // itself again.
    if (slot == value)
        return;
    slot = value;
    // The handler runs before the sources are told, so they already find the values it has set.
    if (field.OnChange)
        field.OnChange(field);
    d.ForSources([&field](TDataSource& s) { s.NotifyFieldChange(&field); });
}

void TClientDataSet::AttachSource(TDataSource* source) {
    auto& sources = impl_->sources;
    // Null and a source already in the list are ignored, so a source is told of a change only
    // once.
    if (source && std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

void TClientDataSet::DetachSource(TDataSource* source) {
    auto& sources = impl_->sources;
    // Does nothing when the source is not in the list.
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}
