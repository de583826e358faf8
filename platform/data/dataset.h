#pragma once
// TClientDataSet: an in-memory table with typed fields, a current row, browse/edit/insert
// states, before/after events, loaded from a data packet and sending its pending changes back
// as a delta.
//
// Event order (a raising Before* event stops the operation and leaves the state as it was):
//   Insert/Append: pending edit posted; BeforeInsert; BeforeScroll; new row in insert state;
//                  OnNewRecord; AfterInsert; AfterScroll
//   Edit:          BeforeEdit; edit state; AfterEdit
//   Post:          BeforePost; required-field check; write; browse; AfterPost
//   Cancel:        BeforeCancel; discard; browse; AfterCancel (+ AfterScroll when an insert is
//                  cancelled and the cursor moves back)
//   Delete:        BeforeDelete; BeforeScroll; remove; AfterDelete; AfterScroll
//   Scroll:        BeforeScroll; move; AfterScroll (only when the row really changes)
//   Open/Data:     BeforeOpen; load; AfterOpen; AfterScroll
//   Close:         BeforeClose; AfterClose
// A scroll, a load, an insert, a post, a cancel or a delete tells the data sources the row or the
// rows changed (OnDataChange with no field), after the state change and before the After* event.
// Moving or locating posts a pending edit or insert first.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/component.h"
#include "platform/data/data_packet.h"
#include "platform/data/field.h"

class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
const char* DataSetStateName(TDataSetState state);
// Edit or insert: a row is being changed and its fields may be written.
constexpr bool Editing(TDataSetState state) {
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

struct TLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class TClientDataSet : public TComponent {
public:
    using Event = std::function<void(TClientDataSet&)>;

    explicit TClientDataSet(TComponent* owner = nullptr, std::string name = {});
    ~TClientDataSet() override;

    // Design time: the field list. Fields may only be added while the set is closed.
    TField& AddField(const std::string& name, FieldKind kind, int size = 0);
    int FieldCount() const;
    TField& Fields(int index) const;
    TField& FieldByName(const std::string& name) const; // raises EDatabaseError when absent
    TField* FindField(const std::string& name) const;   // case-insensitive; nullptr when absent
    std::vector<FieldDef> FieldDefs() const;

    // Load a packet: replaces all rows and the change log, opens in browse on the first row.
    // Packet fields are matched to the set's fields by name, case-insensitively; a set without
    // fields takes the packet's. A packet that does not fit (wrong row width, value of the
    // wrong kind, text over size) is refused with EDatabaseError and the set stays as it was.
    void SetData(const Variant& packet);
    void SetData(const DataPacket& packet);
    void SetData(DataPacket&& packet);
    // The current rows as a packet (pending changes included, change log not).
    Variant Data() const;

    void Open();  // with no data loaded, opens empty
    void Close(); // drops the rows and the change log
    bool Active() const;
    TDataSetState State() const;
    bool Editing() const { return ::Editing(State()); }

    void Append();
    void Insert();
    void Edit(); // raises on an empty set
    void Post();
    void Cancel();
    void Delete(); // raises on an empty set

    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance); // returns the distance really moved
    int RecNo() const;        // 1-based; 0 when empty or inactive
    void SetRecNo(int recNo);
    int RecordCount() const; // posted rows; a row being inserted is not counted yet
    bool IsEmpty() const;
    bool Eof() const;
    bool Bof() const;

    // keyFields: "A" or "A;B"; values: a single value or an array with one per key field.
    // Posts a pending edit first. Moves to the first matching row and returns true, or stays.
    bool Locate(const std::string& keyFields, const Variant& values, TLocateOptions options = {});

    // Change log.
    bool LogChanges() const;
    void SetLogChanges(bool log);
    int ChangeCount() const;
    Variant Delta() const; // a delta packet of the pending changes
    void MergeChangeLog(); // the current rows become the base
    void CancelUpdates();  // back to the base rows; cancels a pending edit first
    void EmptyDataSet();   // removes every row and the change log; stays open

    // Controls and data sources hear nothing while disabled (nesting counts); enabling again
    // tells them the whole set changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const;

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete;
    Event BeforeScroll, AfterScroll;

    // Read access for grids, without moving the cursor: the rows as shown, 1-based, with the row
    // being inserted at its place and the row being edited with its pending values.
    int RowsShown() const;
    const Variant& ShownValue(int rowNo, int fieldIndex) const;

    // Showing one row to the fields without moving the cursor, so that a grid can paint any row
    // through handlers that read the fields. Between BeginDisplayRow(rowNo) (a shown row, as for
    // ShownValue) and EndDisplayRow() every field read gives that row's values; writes, moves,
    // loads and state changes raise; no event fires and no data source hears anything. Calls
    // nest, each End going back to the row shown before.
    void BeginDisplayRow(int rowNo);
    void EndDisplayRow();
    bool DisplayingRow() const;
    // The shown row the fields read: the displayed one, else RecNo().
    int DisplayRowNo() const;

    // Begin/EndDisplayRow for a scope, ended on every way out.
    class DisplayRowScope {
    public:
        DisplayRowScope(TClientDataSet& dataSet, int rowNo) : dataSet_(dataSet) {
            dataSet_.BeginDisplayRow(rowNo);
        }
        ~DisplayRowScope() { dataSet_.EndDisplayRow(); }
        DisplayRowScope(const DisplayRowScope&) = delete;
        DisplayRowScope& operator=(const DisplayRowScope&) = delete;

    private:
        TClientDataSet& dataSet_;
    };

    // Used by TField and TDataSource.
    const Variant& CurrentValue(int fieldIndex) const;
    // Raises EDatabaseError unless the set is in edit or insert state and the field may be written.
    void CheckWritable(const TField& field) const;
    void WriteValue(TField& field, const Variant& value);
    void AttachSource(TDataSource* source);
    void DetachSource(TDataSource* source);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
